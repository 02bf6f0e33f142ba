// CLxProfile over COM streams, and the profile file over a caller's stream.
#include "LxBoard/LxProfile.h"

// Lets the profile reader and writer work on a COM stream. CStreamFile turns seeks, reads and
// writes into stream calls of at most 1 GB each and records a failed read in m_readFailed. The
// CLxProfile overloads wrap the caller's stream in a local CStreamFile and pass that on.
long long CStreamFile::Seek(long long offset, int origin) noexcept {
    if (m_stream == nullptr) return -1;
    static const DWORD kOrigins[] = {STREAM_SEEK_SET, STREAM_SEEK_CUR, STREAM_SEEK_END};
    if (origin < 0 || origin > 2) return -1;
    LARGE_INTEGER move{};
    move.QuadPart = offset;
    ULARGE_INTEGER pos{};
    if (FAILED(m_stream->Seek(move, kOrigins[origin], &pos))) return -1;
    return static_cast<long long>(pos.QuadPart);
}

std::size_t CStreamFile::Read(void* data, std::size_t size) {
    if (m_stream == nullptr) return 0;
    ULONG chunk = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
    ULONG got = 0;
    const HRESULT hr = m_stream->Read(data, chunk, &got);
    // S_FALSE gives the last bytes before the end; a failure is no end but a read error.
    if (FAILED(hr)) {
        m_readFailed = true;
        return 0;
    }
    // A stream that reports more bytes than were asked for counts as giving none, so callers never
    // run past their buffer.
    return got <= chunk ? got : 0;
}

bool CStreamFile::Write(const void* data, std::size_t size) {
    if (m_stream == nullptr) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ULONG chunk = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
        ULONG done = 0;
        // A short count fails the whole write without a retry, and bytes already written stay in
        // the stream.
        if (FAILED(m_stream->Write(p, chunk, &done)) || done != chunk) return false;
        p += chunk;
        size -= chunk;
    }
    return true;
}

BOOL CLxProfile::Load(IStream* stream) noexcept {
    // A null stream also drops the document held so far.
    if (stream == nullptr) {
        delete m_document;
        m_document = nullptr;
        return FALSE;
    }
    CStreamFile file(stream);
    return Load(&file);
}

BOOL CLxProfile::Save(IStream* stream, const wchar_t* section) noexcept {
    if (stream == nullptr) return FALSE;
    CStreamFile file(stream);
    return Save(&file, section);
}
