#pragma once
// One item of the tool-bar tree that the host builds from the board profile and that every tool
// bar (the host's default one and the skin's) walks, draws, hit-tests and actions. The order of
// the virtual operations is part of the contract between the host and the skin module: never
// reorder, insert or remove one.
//
// Strings cross the module boundary as std::wstring: the host and the skin are built by the same
// toolchain against the same shared C++ runtime.

#include <LxBoard/LxTypes.h>

#include <string>

class CLxBitmap;

class IScriboraMenuItem {
public:
    // Deleting an item deletes its children (last first).
    virtual ~IScriboraMenuItem() = default;
    // The item's section name ("SystemTool" for the root; a drop-down answers "<owner>.Sub").
    virtual std::wstring GetName() = 0;
    // Runs the item: (x, y) relative to its cell, or x = INT_MAX and y = the entry to apply.
    virtual BOOL Action(int x, int y) = 0;
    virtual BOOL IsActived() = 0;
    virtual BOOL IsEnabled() = 0;
    // The tooltip, language references resolved.
    virtual std::wstring GetDescription() = 0;
    virtual int GetItemCount() = 0;
    virtual IScriboraMenuItem* GetItem(int index) = 0;
    // Returns the selection before the call; null only asks. The new index is clamped to
    // -1..count-1; items without a selection ignore it and answer -1.
    virtual int SelectItem(int* index) = 0;
    // The cell size (when size is given); TRUE marks a drop-down panel.
    virtual BOOL GetSize(SIZE* size) = 0;
    virtual void Draw(CLxBitmap* target, int x, int y, BOOL highlight, BOOL pressed) = 0;
    virtual int GetDataCount(const wchar_t* key) = 0;
    // index -1: the key's first value; language references resolved; empty when absent.
    virtual std::wstring GetData(const wchar_t* key, int index) = 0;
    virtual BOOL SetData(const wchar_t* key, const std::wstring& value, int index) = 0;

    // The tool bar's own bookkeeping; items never touch it.
    void SetRect(const RECT& rect) noexcept { m_rcButton = rect; }
    const RECT& GetRect() const noexcept { return m_rcButton; }
    void SetSelectedItem(int index) { SelectItem(&index); }
    int GetSelectedItem() { return SelectItem(nullptr); }
    bool HasItems() { return GetItemCount() > 0; }

    RECT m_rcButton{};
};
