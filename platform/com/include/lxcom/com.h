#pragma once
// COM helpers of the suite: ComPtr, the object base with its interface table and module lock,
// the class factory, and BSTR and VARIANT owners.

#include "lxcom/factory.h"
#include "lxcom/object.h"
#include "lxcom/ptr.h"
#include "lxcom/values.h"
