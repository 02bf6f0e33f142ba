#pragma once
// "Sys.NewPage": the item that starts a new page. Its drop-down shows the backgrounds its section
// lists (plain colours and pictures, each with a thumbnail) and then the pages of the host's
// history, which reopen with their drawing or with their background alone, or are deleted.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ItemHost.h"
#include "LxBoard/LxBitmap.h"
#include "MenuItems.h"

namespace SystemToolbar {

class CMenuItemSysNewPage : public CScriboraMenuItem {
public:
    // The drop-down panel: the grid of background and history cells.
    class CSubMenuItem : public CDropDownItem {
    public:
        // One background cell.
        struct ItemData {
            COLORREF colour = 0xFFFFFF;  // the cell's fill and the colour around the picture
            std::wstring path;           // full path of the picture; empty for a plain colour
            CLxBitmap thumbnail;         // 110 x 90; empty for a plain colour or when not made
        };

        // documentsFolder: where the section's file names are found (Documents\Scribora when empty).
        CSubMenuItem(BoardContentsInterface::IProfile* view, IItemHost* host,
                     const std::wstring& documentsFolder);
        ~CSubMenuItem() override;
        CSubMenuItem(const CSubMenuItem&) = delete;
        CSubMenuItem& operator=(const CSubMenuItem&) = delete;

        std::wstring GetName() override;
        BOOL Action(int x, int y) override;
        BOOL GetSize(SIZE* size) override;
        void Draw(CLxBitmap* target, int x, int y, BOOL highlight, BOOL pressed) override;

        int GetBackgroundCount() const noexcept { return static_cast<int>(m_items.size()); }
        const ItemData* GetBackground(int index) const noexcept;

    private:
        int HistoryCount();

        IItemHost* m_host;
        CLxBitmap m_corners;  // bitmap 193: background-only, delete, unused
        std::vector<std::unique_ptr<ItemData>> m_items;
    };

    CMenuItemSysNewPage(BoardContentsInterface::IProfile* view, IItemHost* host,
                        const std::wstring& documentsFolder = std::wstring());
    ~CMenuItemSysNewPage() override;
    CMenuItemSysNewPage(const CMenuItemSysNewPage&) = delete;
    CMenuItemSysNewPage& operator=(const CMenuItemSysNewPage&) = delete;

    std::wstring GetName() override;
    BOOL Action(int, int) override { return FALSE; }
    BOOL IsActived() override { return FALSE; }
    BOOL IsEnabled() override;
    std::wstring GetDescription() override { return m_description; }
    int GetItemCount() override { return 1; }
    IScriboraMenuItem* GetItem(int) override { return &m_panel; }
    int SelectItem(int*) override { return -1; }
    BOOL GetSize(SIZE* size) override;
    void Draw(CLxBitmap* target, int x, int y, BOOL highlight, BOOL pressed) override;

    // Writes the file name of path (the text after its last backslash) into rect with a dark
    // outline, in 11-pixel Arial. GDI+ must be started.
    static void DrawThumbnailLabel(HDC dc, RECT* rect, const std::wstring& path);

private:
    IItemHost* m_host;
    std::wstring m_description;
    CLxBitmap m_icons;  // bitmap 192: enabled, disabled
    CSubMenuItem m_panel;
};

}  // namespace SystemToolbar
