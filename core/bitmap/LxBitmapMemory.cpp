// Storage of CLxBitmap off Windows: the header and pixels in plain memory. The bitmap exists
// exactly while it has pixel memory; there is no device context.

#include <LxBoard/LxBitmap.h>

#include <cstdlib>
#include <cstring>

#include "LxBitmapSize_p.h"

using namespace lxboard::bitmap;

bool CLxBitmap::IsCreated() const { return m_pBits != nullptr; }

BOOL CLxBitmap::Create(int width, int height, int bits) {
    // The old picture goes before the checks, so a refused size or a failed allocation leaves the
    // bitmap empty, not holding its previous pixels.
    Destroy();
    if (!AcceptableSize(width, height, bits)) return FALSE;
    const std::size_t infoSize =
        sizeof(BITMAPINFOHEADER) + (bits == 8 ? 256 * sizeof(RGBQUAD) : sizeof(RGBQUAD));
    auto* info = static_cast<BITMAPINFO*>(std::calloc(1, infoSize));
    if (!info) return FALSE;
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = static_cast<WORD>(bits);
    info->bmiHeader.biCompression = BI_RGB;
    // An identity grey palette: index 200 shows as grey 200, so an 8-bit pixel can be read
    // directly as a brightness.
    if (bits == 8) {
        for (int i = 0; i < 256; ++i) {
            info->bmiColors[i].rgbBlue = info->bmiColors[i].rgbGreen = info->bmiColors[i].rgbRed =
                static_cast<BYTE>(i);
        }
    }
    // Allocation uses the real row size, because the recorded one is 0 for depths other than 8 and
    // 32. A 24-bit row of width 5 takes (120 + 31) / 32 * 4 = 16 bytes here, yet m_nStride becomes
    // 0 and GetRow then returns null.
    const std::size_t bytes =
        static_cast<std::size_t>(StorageStride(width, bits)) * static_cast<std::size_t>(height);
    auto* pixels = static_cast<BYTE*>(std::calloc(bytes, 1));
    if (!pixels) {
        std::free(info);
        return FALSE;
    }
    // Members are set only once both blocks exist, so the failure paths above have just the local
    // header to free.
    m_pInfo = info;
    m_pBits = pixels;
    m_nStride = static_cast<int>(RecordedStride(width, bits));
    CleanAll();
    return TRUE;
}

BOOL CLxBitmap::Destroy() {
    // free accepts null, so destroying an empty bitmap is harmless; Create and the destructor rely
    // on that.
    std::free(m_pBits);
    m_pBits = nullptr;
    std::free(m_pInfo);
    m_pInfo = nullptr;
    m_nStride = 0;
    m_hBitmap = nullptr;
    m_hDC = nullptr;
    m_hMapping = nullptr;
    m_hFile = reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));
    return TRUE;
}
