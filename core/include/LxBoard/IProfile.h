#pragma once
// A view of one section of a board profile, as the host hands it to tool-bar items and plug-ins.
// The host implements it over its board profile; the core library's menu items read their keys
// through it. Whoever receives a view owns it and deletes it through the virtual destructor.

#include <LxBoard/LxBoardApi.h>
#include <LxBoard/LxTypes.h>

namespace BoardContentsInterface {

class IProfile {
public:
    virtual ~IProfile() = default;
    // A new view of the same profile and section (null when memory runs out).
    virtual IProfile* Clone() = 0;
    // The profile's folder, or null when the profile is gone or was never opened.
    virtual const wchar_t* GetFolder() = 0;
    // Reads a value of the view's section, with the two-call rule of the profile store: a null
    // buffer reports the needed length in characters (terminator included) in *length; *index < 0
    // asks for the number of values of the key, else the index-th value; a null index means the
    // first. A null key reads the section name.
    virtual BOOL GetData(const wchar_t* key, wchar_t* buffer, int* length, int* index) = 0;
    virtual BOOL SetData(const wchar_t* key, const wchar_t* value, int index) = 0;
};

}  // namespace BoardContentsInterface
