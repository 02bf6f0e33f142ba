#pragma once
// The line-info picker of the classic tool bar: six colour presets and six width presets of the
// current tool, kept in the board profile as values of the picker's own item, with the hexagonal
// palette for editing a colour preset. This is its model: presets, cells, the state of each
// drawing, pointer handling and what it hands to the host. The window side paints the block from
// the state that PrepareDraw leaves.

#include <LxBoard/LxTypes.h>
#include <lxskin/Geometry.h>
#include <lxskin/HexColorPalette.h>
#include <lxskin/Ports.h>

#include <string>

class IScriboraMenuItem;

class CLineInfoPicker {
public:
    static constexpr int kPresetCount = 6;
    static constexpr int kEraseAllCell = 255;
    static constexpr int kPaletteSide = 300;
    // The dot diameters of the width cells, which are also the default widths.
    static constexpr WORD kDefaultWidths[kPresetCount] = {5, 9, 15, 17, 21, 25};
    static constexpr DWORD kDefaultColors[kPresetCount] = {0xFF000000, 0xFFFFFFFF, 0xFFFF0000,
                                                           0xFF00FF00, 0xFF00FFFF, 0xFF0000FF};

    CLineInfoPicker(IScriboraMenuItem* root, lxskin::IHostSite* host, lxskin::IToolBarPort* port);
    CLineInfoPicker(const CLineInfoPicker&) = delete;
    CLineInfoPicker& operator=(const CLineInfoPicker&) = delete;

    void LoadPresets();
    void SavePresets();

    // The state of one drawing of the block r (94 by 129): active flag, colour row, current
    // colour and width, cells, and the current preset indexes. FALSE without the picker's item
    // (nothing is drawn).
    BOOL PrepareDraw(const RECT& block);
    // The open palette's frame moved right by the panel's left shift, and the palette laid out
    // in it less 4 pixels. FALSE when the palette is not shown.
    BOOL PreparePaletteDraw(int shift, RECT* frame);

    BOOL Contains(int x, int y) const;
    void OnPointerDown(int x, int y);
    BOOL OnPointerMove(int x, int y);
    void OnPointerUp(int x, int y);
    BOOL OpenPalette(int x, int y);
    BOOL IsPaletteOpen() const { return m_palette.IsOpen(); }
    void ClosePalette();
    int GetPressedCell() const { return m_nPressedCell; }
    RECT GetCellRect(int cell) const;
    BOOL IsOverColorCell(int x, int y) const;
    RECT GetPaletteRect() const { return m_rcPalette; }

    void ApplyColor(int index);
    void ApplyWidth(int index);
    void SaveLastTool(WORD type, WORD width, DWORD color, BYTE value);
    COLORREF GetColorRef(int index) const;
    WORD GetPresetWidth(int index);
    // The hot keys' steps (the tool bar's GetNextColor and GetNextWidth): the index moves one on,
    // wrapping within the six presets (-1 goes to 0 forward, to 5 backward).
    COLORREF NextColor(BOOL forward);
    WORD NextWidth(BOOL thicker);

    void SetButtonColor(DWORD argb) { m_crButton = argb; }
    void SetOutlineColor(DWORD argb) { m_crOutline = argb; }

    // Width list of a tool type: 0 normal pen and everything else, 1 marker, 2 writing brush, 3 eraser.
    static int WidthListOf(WORD toolType);
    // R, G and B all become their integer mean; alpha kept.
    static DWORD MakeGray(DWORD argb);

    // Read by the window side while painting, and by the tests.
    IScriboraMenuItem* GetIndicatorItem() const { return m_pIndicatorItem; }
    const CHexColorPalette& GetPalette() const { return m_palette; }
    RECT GetPickerRect() const { return m_rcPicker; }
    BOOL IsActive() const { return m_bActive; }
    BOOL IsColorRow() const { return m_bColorRow; }
    DWORD GetCurrentColor() const { return m_crCurrent; }
    WORD GetCurrentWidth() const { return m_nCurrentWidth; }
    int GetCurrentWidthList() const { return m_nCurrentList; }
    DWORD GetPresetColor(int index) const {
        return index >= 0 && index < kPresetCount ? m_crColors[index] : 0;
    }
    WORD GetWidth(int list, int index) const;
    DWORD GetButtonColor() const { return m_crButton; }
    DWORD GetOutlineColor() const { return m_crOutline; }

    // The tool bar reads and steps these directly.
    int m_nColorIndex = -1;
    int m_nWidthIndex = -1;

private:
    static BYTE ValueByteOf(const lxskin::ToolInfo* tool);
    bool InOpenPalette(int x, int y) const;
    bool InEraseAll(int x, int y) const;

    IScriboraMenuItem* m_pRoot;
    IScriboraMenuItem* m_pIndicatorItem = nullptr;
    IScriboraMenuItem* m_pNormalPenItem = nullptr;
    IScriboraMenuItem* m_pBrushItem = nullptr;
    IScriboraMenuItem* m_pMarkerItem = nullptr;
    IScriboraMenuItem* m_pEraserItem = nullptr;
    lxskin::IHostSite* m_pHost;
    lxskin::IToolBarPort* m_pPort;
    RECT m_rcPicker{};
    BOOL m_bActive = FALSE;
    RECT m_rcColorCells[kPresetCount]{};
    RECT m_rcWidthCells[kPresetCount]{};
    RECT m_rcEraseAll{};
    WORD m_nWidths[4][kPresetCount]{};
    DWORD m_crColors[kPresetCount]{};
    BOOL m_bColorRow = TRUE;
    int m_nPressedCell = -1;
    RECT m_rcPalette{};
    CHexColorPalette m_palette;
    DWORD m_crButton = 0xFFFFFFFF;
    DWORD m_crOutline = 0x00000000;
    int m_nPaletteShift = 0;
    // The state of the last drawing.
    DWORD m_crCurrent = 0xFF000000;
    WORD m_nCurrentWidth = 0;
    int m_nCurrentList = 0;
};
