#pragma once
// COM helpers of the suite: ComPtr, the object base with its interface table, aggregation and
// module lock, the class factory, BSTR and VARIANT owners, the dual-interface IDispatch over the
// module's own type library, and the registrar of declarative key tables.

#include "lxcom/dispatch.h"
#include "lxcom/factory.h"
#include "lxcom/object.h"
#include "lxcom/ptr.h"
#include "lxcom/registrar.h"
#include "lxcom/values.h"
