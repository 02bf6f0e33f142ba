/*
 * Connects CLxBitmap to GDI+: starts and stops the library, finds encoder identifiers, and reads
 * or writes pictures through an IStream. InitGdiPlus must succeed before Load or Save, which call
 * GDI+ directly, and its token goes back to ExitGdiPlus at the end. The first successful start
 * fills a static table that the codec getters answer from and Save uses to recognise JPEG. Load
 * delegates to LoadPicture, while Save builds a GDI+ image from the bitmap's handle and encodes
 * that.
 */
#include <LxBoard/LxGdiplusUtil.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>

#include <gdiplus.h>
#include <lxw/gdiplus.h>

#include "EncoderQuality_p.h"
#include "LxGdiplusLoad_p.h"
#include "LxBitmapSize_p.h"

// The limits callers see must equal those LoadPicture enforces; changing one side alone stops the
// build.
static_assert(CLxGdiplusUtil::kMaxPictureSide == lxboard::bitmap::kMaxPictureSide, "one picture bound");
static_assert(CLxGdiplusUtil::kMaxPicturePixels == lxboard::bitmap::kMaxPicturePixels, "one picture bound");

namespace gp = Gdiplus::DllExports;

namespace {

struct EncoderEntry {
    const wchar_t* mime;
    GUID clsid;
    bool found;
};

// The order matters: the codec getters below index this table by fixed position.
EncoderEntry g_encoders[6] = {
    {L"image/bmp", {}, false}, {L"image/jpeg", {}, false}, {L"image/gif", {}, false},
    {L"image/emf", {}, false}, {L"image/tiff", {}, false}, {L"image/png", {}, false},
};
std::once_flag g_encodersRead;

// {1d5be4b5-fa4a-452d-9cdd-5db35105e7eb}
const GUID kEncoderQuality = {0x1d5be4b5, 0xfa4a, 0x452d, {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};

void ReadEncoders() {
    UINT count = 0, bytes = 0;
    if (gp::GdipGetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return;
    // GDI+ needs one block of the reported byte size, larger than count entries, because the
    // strings the entries point to, such as MimeType, follow them in it.
    auto* list = static_cast<Gdiplus::ImageCodecInfo*>(std::malloc(bytes));
    if (!list) return;
    if (gp::GdipGetImageEncoders(count, bytes, list) == Gdiplus::Ok) {
        for (UINT i = 0; i < count; ++i) {
            if (!list[i].MimeType) continue;
            for (EncoderEntry& e : g_encoders) {
                if (std::wcscmp(list[i].MimeType, e.mime) == 0) {
                    e.clsid = list[i].Clsid;
                    e.found = true;
                }
            }
        }
    }
    std::free(list);
}

}  // namespace

void* CLxGdiplusUtil::CGdiplus::InitGdiPlus() {
    Gdiplus::GdiplusStartupInput input;  // version 1, no debug callback, nothing suppressed
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return nullptr;
    // Runs after startup because the encoder query needs a running GDI+; later starts skip it and
    // keep the table.
    std::call_once(g_encodersRead, ReadEncoders);
    return reinterpret_cast<void*>(token);
}

void CLxGdiplusUtil::CGdiplus::ExitGdiPlus(void* token) {
    if (token) Gdiplus::GdiplusShutdown(reinterpret_cast<ULONG_PTR>(token));
}

// The getters return references into the static table, which hold zero GUIDs until the encoders
// have been read.
const GUID& CLxGdiplusUtil::CGdiplus::GetBmpCodecID() { return g_encoders[0].clsid; }
const GUID& CLxGdiplusUtil::CGdiplus::GetJpgCodecID() { return g_encoders[1].clsid; }
const GUID& CLxGdiplusUtil::CGdiplus::GetGifCodecID() { return g_encoders[2].clsid; }
const GUID& CLxGdiplusUtil::CGdiplus::GetEmfCodecID() { return g_encoders[3].clsid; }
const GUID& CLxGdiplusUtil::CGdiplus::GetTifCodecID() { return g_encoders[4].clsid; }
const GUID& CLxGdiplusUtil::CGdiplus::GetPngCodecID() { return g_encoders[5].clsid; }

BOOL CLxGdiplusUtil::Load(IStream* stream, CLxBitmap& bitmap, LoadInfo* info) {
    return lxboard::bitmap::LoadPicture(stream, bitmap, info, &lxboard::bitmap::DrawPicture);
}

BOOL CLxGdiplusUtil::Save(IStream* stream, const GUID& encoder, CLxBitmap& bitmap, DWORD quality) {
    if (!bitmap.IsCreated() || !stream) return FALSE;
    lxw::unique_gpbitmap image;
    if (gp::GdipCreateBitmapFromHBITMAP(bitmap.GetHandle(), nullptr, image.put()) != Gdiplus::Ok || !image) {
        return FALSE;
    }
    DWORD q = 0;
    const bool jpeg =
        lxboard::bitmap::JpegQualityParameter(&encoder, &CGdiplus::GetJpgCodecID(), quality, &q);
    // Parameter[0].Value stores only this variable's address, so it must live until the save call
    // returns. With the JPEG encoder a quality of 150 arrives here as 100; with PNG it stays 0 and
    // params is not passed.
    ULONG value = q;
    Gdiplus::EncoderParameters params;
    params.Count = 1;
    params.Parameter[0].Guid = kEncoderQuality;
    params.Parameter[0].NumberOfValues = 1;
    params.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
    params.Parameter[0].Value = &value;
    const Gdiplus::GpStatus st =
        gp::GdipSaveImageToStream(image.get(), stream, &encoder, jpeg ? &params : nullptr);
    return st == Gdiplus::Ok ? TRUE : FALSE;
}
