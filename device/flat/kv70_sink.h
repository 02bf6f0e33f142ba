#pragma once
// The report sink of the library's front ends (the flat interface and the COM control): one
// operation per kind of report, each called on the thread that opened the device with the
// report's fields. Every pointer is valid only during the call. And the dispatch of one report
// record to its operation, which checks that the record holds every field it reads.

#include <cstdint>

#include "Kv70Device.h"
#include "kv7_protocol.h"

namespace kv70flat {

class IKv70ReportSink {
public:
    virtual void OnOpen(const char* /*path*/) {}
    virtual void OnClose(const char* /*path*/) {}
    virtual void OnFirmwareDownload(const char* /*path*/, bool /*downloading*/) {}
    virtual void OnMSG(const char* /*path*/, uint16_t /*tick*/, const char* /*partId*/,
                       const char* /*text*/) {}
    // Ranges: the record holds `held` pairs, whatever `count` says.
    virtual void OnOBJ(const char* /*path*/, uint16_t /*tick*/, const char* /*partId*/,
                       const float* /*starts*/, const float* /*ends*/, uint16_t /*count*/, int /*held*/) {}
    virtual void OnOBC(const char* /*path*/, uint16_t /*tick*/, const char* /*partId*/,
                       const float* /*starts*/, const float* /*ends*/, uint16_t /*count*/, int /*held*/) {}
    virtual void OnDTC(const char* /*path*/, uint16_t /*tick*/, const char* /*partId*/,
                       const int32_t* /*starts*/, const int32_t* /*ends*/, uint16_t /*count*/, int /*held*/) {
    }
    virtual void OnIRD(const char* /*path*/, uint16_t /*tick*/, const char* /*partId*/,
                       int16_t /*totalLength*/, int16_t /*offset*/, const uint8_t* /*chunk*/,
                       int16_t /*chunkLength*/) {}
    virtual void OnITD(const char* /*path*/, uint16_t /*tick*/, const char* /*partId*/,
                       int16_t /*totalLength*/, int16_t /*offset*/, const uint8_t* /*chunk*/,
                       int16_t /*chunkLength*/) {}
    virtual void OnPRV(const char* /*path*/, uint16_t /*tick*/, const char* /*partId*/, int16_t /*rowCount*/,
                       int16_t /*rowIndex*/, const uint8_t* /*row*/, int16_t /*rowLength*/) {}
    virtual void OnCMD(const char* /*path*/, uint16_t /*tick*/, const char* /*partId*/, uint16_t /*id*/,
                       const char* /*text*/) {}
    virtual void OnRSP(const char* /*path*/, uint16_t /*tick*/, const char* /*partId*/, uint16_t /*id*/,
                       uint8_t /*isFinal*/, const char* /*text*/) {}
    virtual void OnSTT(const char* /*path*/, uint16_t /*tick*/, const char* /*partId*/,
                       const char* /*text*/) {}
    virtual void OnDVC(const char* /*path*/, uint16_t /*tick*/, const char* /*partId*/,
                       const Kv70DevicePacket* /*packet*/) {}
    // `points`: count records of five 16-bit words x, y, width, height, state.
    virtual void OnTPT(const char* /*path*/, uint16_t /*tick*/, int16_t /*count*/, int16_t /*guessObjCount*/,
                       const uint8_t* /*points*/) {}
    virtual void OnGST(const char* /*path*/, uint16_t /*tick*/,
                       const kv7_hid_library::Kv7GstPayload& /*gesture*/) {}
    virtual void OnVER(const char* /*path*/, uint16_t /*tick*/, const char* /*partId*/,
                       const int16_t* /*versionWords*/) {}

protected:
    ~IKv70ReportSink() = default;
};

// Calls the sink's operation for one report record of `available` bytes. A record shorter than
// its header, than the size it declares or than the fields of its type calls nothing.
void Kv70DispatchReport(const kv7_hid_library::Kv7Report* report, size_t available, const char* path,
                        IKv70ReportSink* sink);

}  // namespace kv70flat
