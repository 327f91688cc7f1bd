// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/hid.h"

#include "platform/log.h"
#include "platform/utf.h"
#include "relay_windows.h"
#include "win32_windows.h"

// MinGW's HID headers declare no C linkage of their own.
extern "C" {
#include <hidsdi.h>
#include <hidpi.h>
}
#include <setupapi.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace platform {
namespace {

constexpr const char* kCategory = category::kHid;

// The fields button and value capabilities have in common.
template <typename Out, typename In>
void CopyCommonCaps(const In& in, Out* out) {
  // A single usage fills both Min and Max with the same value, so callers read ranged and single
  // capabilities alike.
  out->UsagePage = in.UsagePage;
  out->ReportID = in.ReportID;
  out->IsAlias = in.IsAlias;
  out->BitField = in.BitField;
  out->LinkCollection = in.LinkCollection;
  out->LinkUsage = in.LinkUsage;
  out->LinkUsagePage = in.LinkUsagePage;
  out->IsRange = in.IsRange;
  out->IsStringRange = in.IsStringRange;
  out->IsDesignatorRange = in.IsDesignatorRange;
  out->IsAbsolute = in.IsAbsolute;
  out->UsageMin = in.IsRange ? in.Range.UsageMin : in.NotRange.Usage;
  out->UsageMax = in.IsRange ? in.Range.UsageMax : in.NotRange.Usage;
  out->DataIndexMin = in.IsRange ? in.Range.DataIndexMin : in.NotRange.DataIndex;
  out->DataIndexMax = in.IsRange ? in.Range.DataIndexMax : in.NotRange.DataIndex;
}

HidButtonCaps ButtonCaps(const HIDP_BUTTON_CAPS& in) {
  HidButtonCaps out;
  CopyCommonCaps(in, &out);
  // Newer SDKs name the first 16 bits of the reserved block ReportCount; MinGW's header does not.
  std::memcpy(&out.ReportCount, &in.Reserved[0], sizeof out.ReportCount);
  return out;
}

HidValueCaps ValueCaps(const HIDP_VALUE_CAPS& in) {
  HidValueCaps out;
  CopyCommonCaps(in, &out);
  out.HasNull = in.HasNull;
  out.BitSize = in.BitSize;
  out.ReportCount = in.ReportCount;
  out.UnitsExp = in.UnitsExp;
  out.Units = in.Units;
  out.LogicalMin = in.LogicalMin;
  out.LogicalMax = in.LogicalMax;
  out.PhysicalMin = in.PhysicalMin;
  out.PhysicalMax = in.PhysicalMax;
  return out;
}

// Keeps each report id once.
void AddIds(std::vector<std::uint8_t>* ids, std::uint8_t id) {
  if (std::find(ids->begin(), ids->end(), id) == ids->end()) ids->push_back(id);
}

// The capabilities of one report type, with the report ids they use.
void ReadCaps(HIDP_REPORT_TYPE type, USHORT buttons, USHORT values, PHIDP_PREPARSED_DATA data,
              std::vector<HidButtonCaps>* buttonCaps, std::vector<HidValueCaps>* valueCaps,
              std::vector<std::uint8_t>* ids) {
  // A count of zero makes no call.
  if (buttons > 0) {
    std::vector<HIDP_BUTTON_CAPS> caps(buttons);
    USHORT count = buttons;
    // `count` goes in as the room given and comes back as the entries filled; a failed call adds
    // nothing of that kind.
    if (HidP_GetButtonCaps(type, caps.data(), &count, data) == HIDP_STATUS_SUCCESS)
      for (USHORT i = 0; i < count; ++i) {
        buttonCaps->push_back(ButtonCaps(caps[i]));
        AddIds(ids, caps[i].ReportID);
      }
  }
  if (values > 0) {
    std::vector<HIDP_VALUE_CAPS> caps(values);
    USHORT count = values;
    if (HidP_GetValueCaps(type, caps.data(), &count, data) == HIDP_STATUS_SUCCESS)
      for (USHORT i = 0; i < count; ++i) {
        valueCaps->push_back(ValueCaps(caps[i]));
        AddIds(ids, caps[i].ReportID);
      }
  }
  // Ids come out in ascending order once both kinds are added.
  std::sort(ids->begin(), ids->end());
}

// The preparsed data is freed on each path after it is obtained, and `info` is assigned only at
// the end, so a failure leaves the caller's copy as it was.
HidStatus ReadInfo(HANDLE handle, const std::string& path, HidInterfaceInfo* info) {
  HIDD_ATTRIBUTES attributes{};
  attributes.Size = sizeof attributes;
  if (!HidD_GetAttributes(handle, &attributes)) return kHidGenFailure;
  PHIDP_PREPARSED_DATA data = nullptr;
  if (!HidD_GetPreparsedData(handle, &data)) return kHidGenFailure;
  HIDP_CAPS caps{};
  if (HidP_GetCaps(data, &caps) != HIDP_STATUS_SUCCESS) {
    HidD_FreePreparsedData(data);
    return kHidGenFailure;
  }
  HidInterfaceInfo out;
  out.path = path;
  out.attributes = {attributes.VendorID, attributes.ProductID, attributes.VersionNumber};
  HidCaps& c = out.collection.caps;
  c.Usage = caps.Usage;
  c.UsagePage = caps.UsagePage;
  c.InputReportByteLength = caps.InputReportByteLength;
  c.OutputReportByteLength = caps.OutputReportByteLength;
  c.FeatureReportByteLength = caps.FeatureReportByteLength;
  c.NumberLinkCollectionNodes = caps.NumberLinkCollectionNodes;
  c.NumberInputButtonCaps = caps.NumberInputButtonCaps;
  c.NumberInputValueCaps = caps.NumberInputValueCaps;
  c.NumberInputDataIndices = caps.NumberInputDataIndices;
  c.NumberOutputButtonCaps = caps.NumberOutputButtonCaps;
  c.NumberOutputValueCaps = caps.NumberOutputValueCaps;
  c.NumberOutputDataIndices = caps.NumberOutputDataIndices;
  c.NumberFeatureButtonCaps = caps.NumberFeatureButtonCaps;
  c.NumberFeatureValueCaps = caps.NumberFeatureValueCaps;
  c.NumberFeatureDataIndices = caps.NumberFeatureDataIndices;
  HidCollectionInfo& k = out.collection;
  ReadCaps(HidP_Input, caps.NumberInputButtonCaps, caps.NumberInputValueCaps, data, &k.inputButtonCaps,
           &k.inputValueCaps, &k.inputReportIds);
  ReadCaps(HidP_Output, caps.NumberOutputButtonCaps, caps.NumberOutputValueCaps, data, &k.outputButtonCaps,
           &k.outputValueCaps, &k.outputReportIds);
  ReadCaps(HidP_Feature, caps.NumberFeatureButtonCaps, caps.NumberFeatureValueCaps, data, &k.featureButtonCaps,
           &k.featureValueCaps, &k.featureReportIds);
  HidD_FreePreparsedData(data);
  // Id 0 on every capability means the device numbers none of its reports.
  auto anyId = [](const std::vector<std::uint8_t>& ids) {
    return std::any_of(ids.begin(), ids.end(), [](std::uint8_t id) { return id != 0; });
  };
  k.usesReportIds = anyId(k.inputReportIds) || anyId(k.outputReportIds) || anyId(k.featureReportIds);
  *info = std::move(out);
  return kHidSuccess;
}

// Shares read and write so that other handles to the interface may stay open.
HANDLE OpenPath(const std::string& path, DWORD access, DWORD flags) {
  const std::wstring wide = FromUtf8(path);
  return CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
}

// Waits for an overlapped transfer up to timeoutMs (negative: without limit), or until `cancel`
// is set; a transfer that did not finish is cancelled and collected before this returns.
HidStatus Finish(HANDLE handle, OVERLAPPED* overlapped, HANDLE cancel, int timeoutMs, DWORD* transferred) {
  // The second event is waited on only when a cancel event is given.
  HANDLE events[2] = {overlapped->hEvent, cancel};
  const DWORD wait = WaitForMultipleObjects(cancel ? 2 : 1, events, FALSE, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
  if (wait == WAIT_OBJECT_0) {
    if (GetOverlappedResult(handle, overlapped, transferred, FALSE)) return kHidSuccess;
    return static_cast<HidStatus>(GetLastError());
  }
  // On timeout or cancel the transfer is cancelled and waited for, because the OVERLAPPED lives on
  // the caller's stack and must not be used by the system after return.
  CancelIoEx(handle, overlapped);
  if (GetOverlappedResult(handle, overlapped, transferred, TRUE)) return kHidSuccess;  // finished meanwhile
  // A set cancel event gives kHidOperationAborted; a timeout, or a failed wait, gives kHidTimeout.
  return wait == WAIT_OBJECT_0 + 1 ? kHidOperationAborted : kHidTimeout;
}

// --- through the device relay of the tests (VELTRIO_DEVICE_RELAY) ----------------------------

constexpr int kRelayAnswerMs = 10000;

// An interface as the relay describes it, with the capabilities its node's descriptor gives.
HidStatus RelayInfo(const std::vector<std::uint8_t>& frame, HidInterfaceInfo* info) {
  // A frame is one kind byte, then its payload.
  if (frame.empty() || frame[0] != relay::kRelayInterface) return kHidGenFailure;
  const auto item = relay::DecodeInterface(frame.data() + 1, frame.size() - 1);
  if (!item) return kHidGenFailure;
  HidDescriptorParse parse = ParseHidReportDescriptor(item->descriptor.data(), item->descriptor.size());
  // The descriptor must parse and the interface's collection index must lie inside it.
  if (!parse.ok || item->collection >= parse.collections.size()) return kHidGenFailure;
  info->path = item->path;
  info->attributes = {item->vendorId, item->productId, item->version};
  info->collection = std::move(parse.collections[item->collection]);
  return kHidSuccess;
}

// The status a kRelayStatus frame carries; `fallback` for any other answer.
HidStatus RelayStatus(const std::vector<std::uint8_t>& frame, HidStatus fallback = kHidDeviceNotConnected) {
  // A status frame is the kind byte and a 32-bit status, hence at least 5 bytes.
  if (frame.size() < 5 || frame[0] != relay::kRelayStatus) return fallback;
  relay::FrameReader in(frame.data() + 1, frame.size() - 1);
  return static_cast<HidStatus>(in.U32());
}

std::vector<std::string> RelayEnumerate() {
  std::vector<std::string> paths;
  const auto connection = relay::Connection::Open(relay::FrameWriter(relay::kRelayList).Frame(), kCategory);
  std::vector<std::uint8_t> frame;
  // Collects interface frames until a timeout, a close or a frame of another kind; frames that do
  // not decode are skipped.
  while (connection && connection->Receive(&frame, kRelayAnswerMs) == relay::Connection::Result::Frame &&
         frame[0] == relay::kRelayInterface) {
    HidInterfaceInfo info;
    if (RelayInfo(frame, &info) == kHidSuccess) paths.push_back(info.path);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

HidStatus RelayGetInterfaceInfo(const std::string& path, HidInterfaceInfo* info) {
  const std::vector<std::uint8_t> answer =
      relay::Ask(relay::FrameWriter(relay::kRelayInfo).Text(path).Frame(), kCategory, kRelayAnswerMs);
  // Any other answer gives the status frame's status, or kHidFileNotFound when it carries none.
  if (!answer.empty() && answer[0] == relay::kRelayInterface) return RelayInfo(answer, info);
  return RelayStatus(answer, kHidFileNotFound);
}

}  // namespace

// An opened interface: `relayed` is set when the relay serves it, otherwise the handle and the
// three events are; HidRead and HidWrite choose the path by `relayed`.
struct HidDevice {
  HidInterfaceInfo info;
  std::unique_ptr<relay::Connection> relayed;  // the open interface, when the relay serves it
  win32::UniqueHandle handle;
  win32::UniqueHandle cancel;  // manual reset: set by HidCancelRead, for good
  win32::UniqueHandle readDone;
  win32::UniqueHandle writeDone;
  // Sized to the input report length; overlapped reads land here and are copied to the caller only
  // on success.
  std::vector<std::uint8_t> readBuffer;
};

namespace {

// A read of an interface the relay serves: its next input report, as ReadFile gives it.
HidStatus RelayRead(HidDevice* device, std::uint8_t* buffer, std::size_t length, std::size_t* transferred, int timeoutMs) {
  // The caller's buffer must hold a whole input report, as on the native path.
  const std::size_t reportLength = device->info.collection.caps.InputReportByteLength;
  if (reportLength == 0 || length < reportLength) return kHidInvalidUserBuffer;
  std::vector<std::uint8_t> frame;
  switch (device->relayed->Receive(&frame, timeoutMs)) {
    case relay::Connection::Result::Timeout: return kHidTimeout;
    case relay::Connection::Result::Cancelled: return kHidOperationAborted;
    case relay::Connection::Result::Closed: return kHidDeviceNotConnected;
    case relay::Connection::Result::Frame: break;
  }
  if (frame[0] != relay::kRelayInputReport) return kHidDeviceNotConnected;
  // A longer report is cut: with a report length of 8 and an 11-byte frame, 8 bytes are copied and
  // kHidMoreData returned.
  const std::size_t size = std::min(frame.size() - 1, reportLength);
  std::memcpy(buffer, frame.data() + 1, size);
  *transferred = size;
  return frame.size() - 1 > reportLength ? kHidMoreData : kHidSuccess;
}

}  // namespace

// System error codes become HidStatus values unchanged, as GetLastError results do elsewhere in
// this file.
HidStatus HidStatusFromSystemError(int error) { return static_cast<HidStatus>(error); }

std::vector<std::string> HidEnumerate() {
  // When a relay port is set, every call goes to the relay instead of the system.
  if (relay::Port()) return RelayEnumerate();
  GUID hidGuid;
  HidD_GetHidGuid(&hidGuid);
  std::vector<std::string> paths;
  HDEVINFO set = SetupDiGetClassDevsW(&hidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) {
    LogWarning(kCategory, win32::Failure("list the HID interfaces"));
    return paths;
  }
  int unreadable = 0;
  SP_DEVICE_INTERFACE_DATA item{};
  item.cbSize = sizeof item;
  for (DWORD index = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &hidGuid, index, &item); ++index) {
    DWORD size = 0;
    // The first call only asks for the detail's size; it fails but sets `size`.
    SetupDiGetDeviceInterfaceDetailW(set, &item, nullptr, 0, &size, nullptr);
    // A size smaller than the fixed structure means the query failed.
    if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
    std::vector<unsigned char> buffer(size);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    // cbSize names the fixed structure's size, not the buffer's.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!SetupDiGetDeviceInterfaceDetailW(set, &item, detail, size, nullptr, nullptr)) continue;
    const std::string path = ToUtf8(detail->DevicePath);
    HidInterfaceInfo info;
    // Only interfaces whose information can be read are listed; the rest are counted for the debug
    // message.
    if (HidGetInterfaceInfo(path, &info) == kHidSuccess) paths.push_back(path);
    else ++unreadable;
  }
  SetupDiDestroyDeviceInfoList(set);
  if (unreadable > 0) LogDebug(kCategory, std::to_string(unreadable) + " HID interfaces could not be read");
  std::sort(paths.begin(), paths.end());
  return paths;
}

HidStatus HidGetInterfaceInfo(const std::string& path, HidInterfaceInfo* info) {
  if (!info) return kHidInvalidParameter;
  if (relay::Port()) return RelayGetInterfaceInfo(path, info);
  // No access rights: attributes and capabilities only, also of devices the system holds open.
  win32::UniqueHandle handle(OpenPath(path, 0, 0));
  if (!handle) {
    const DWORD error = GetLastError();
    // A missing path becomes kHidFileNotFound; other errors pass on unchanged.
    return error == ERROR_PATH_NOT_FOUND ? kHidFileNotFound : static_cast<HidStatus>(error);
  }
  return ReadInfo(handle.get(), path, info);
}

HidStatus HidOpen(const std::string& path, unsigned access, HidDevice** device) {
  if (!device) return kHidInvalidParameter;
  *device = nullptr;
  DWORD rights = 0;
  if (access & kHidAccessRead) rights |= GENERIC_READ;
  if (access & kHidAccessWrite) rights |= GENERIC_WRITE;
  // The unique_ptr frees a half-built device on each early return; the caller owns it only after
  // success and frees it with HidClose.
  auto opened = std::make_unique<HidDevice>();
  if (relay::Port()) {
    // The relay must know the interface before the open request, which carries the access bits and
    // path; its answer is a status frame.
    if (const HidStatus status = RelayGetInterfaceInfo(path, &opened->info); status != kHidSuccess) return status;
    opened->relayed = relay::Connection::Open(
        relay::FrameWriter(relay::kRelayOpen).U8(static_cast<std::uint8_t>(access)).Text(path).Frame(), kCategory);
    std::vector<std::uint8_t> answer;
    if (!opened->relayed || opened->relayed->Receive(&answer, kRelayAnswerMs) != relay::Connection::Result::Frame)
      return kHidDeviceNotConnected;
    if (const HidStatus status = RelayStatus(answer); status != kHidSuccess) return status;
    *device = opened.release();
    return kHidSuccess;
  }
  // Opened overlapped so that Finish can time out and cancel reads and writes.
  opened->handle = win32::UniqueHandle(OpenPath(path, rights, FILE_FLAG_OVERLAPPED));
  if (!opened->handle) {
    const DWORD error = GetLastError();
    return error == ERROR_PATH_NOT_FOUND ? kHidFileNotFound : static_cast<HidStatus>(error);
  }
  if (const HidStatus status = ReadInfo(opened->handle.get(), path, &opened->info); status != kHidSuccess) return status;
  // Manual-reset events, reset by HidRead and HidWrite before each transfer.
  opened->cancel = win32::UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  opened->readDone = win32::UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  opened->writeDone = win32::UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!opened->cancel || !opened->readDone || !opened->writeDone) return static_cast<HidStatus>(GetLastError());
  // A device without input reports gets an empty buffer, and HidRead then returns
  // kHidInvalidUserBuffer.
  opened->readBuffer.resize(opened->info.collection.caps.InputReportByteLength);
  *device = opened.release();
  return kHidSuccess;
}

// Deleting closes the handles and the relay connection through their owners.
void HidClose(HidDevice* device) { delete device; }

// `device` must not be null.
const HidInterfaceInfo& HidDeviceInfo(const HidDevice* device) { return device->info; }

HidStatus HidRead(HidDevice* device, std::uint8_t* buffer, std::size_t length, std::size_t* transferred, int timeoutMs) {
  if (!device || !buffer || !transferred) return kHidInvalidParameter;
  *transferred = 0;
  if (device->relayed) return RelayRead(device, buffer, length, transferred, timeoutMs);
  const std::size_t reportLength = device->readBuffer.size();
  if (reportLength == 0 || length < reportLength) return kHidInvalidUserBuffer;
  // Checked before starting: once HidCancelRead has run, every later read fails without I/O.
  if (WaitForSingleObject(device->cancel.get(), 0) == WAIT_OBJECT_0) return kHidOperationAborted;
  OVERLAPPED overlapped{};
  overlapped.hEvent = device->readDone.get();
  // The event is reused by each read, so it is cleared first.
  ResetEvent(overlapped.hEvent);
  DWORD got = 0;
  HidStatus status = kHidSuccess;
  // ERROR_IO_PENDING sends the read to Finish; any other failure returns at once.
  if (!ReadFile(device->handle.get(), device->readBuffer.data(), static_cast<DWORD>(reportLength), &got, &overlapped)) {
    const DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING) return static_cast<HidStatus>(error);
    status = Finish(device->handle.get(), &overlapped, device->cancel.get(), timeoutMs, &got);
  } else if (!GetOverlappedResult(device->handle.get(), &overlapped, &got, TRUE)) {
    status = static_cast<HidStatus>(GetLastError());
  }
  if (status != kHidSuccess) return status;
  // `got` may be less than the report length.
  std::memcpy(buffer, device->readBuffer.data(), got);
  *transferred = got;
  return kHidSuccess;
}

// A relayed device cancels its connection; otherwise the cancel event is set, which Finish waits
// on beside the read.
void HidCancelRead(HidDevice* device) {
  if (device && device->relayed) device->relayed->Cancel();
  else if (device) SetEvent(device->cancel.get());
}

HidStatus HidWrite(HidDevice* device, const std::uint8_t* data, std::size_t length, std::size_t* transferred,
                   int timeoutMs) {
  if (!device || !data || !transferred) return kHidInvalidParameter;
  *transferred = 0;
  const std::size_t reportLength = device->info.collection.caps.OutputReportByteLength;
  // A write must be exactly one output report long.
  if (reportLength == 0 || length != reportLength) return kHidInvalidUserBuffer;
  if (device->relayed) {
    if (!device->relayed->Send(relay::FrameWriter(relay::kRelayOutputReport).Bytes(data, length).Frame()))
      return kHidDeviceNotConnected;
    *transferred = length;
    return kHidSuccess;
  }
  OVERLAPPED overlapped{};
  overlapped.hEvent = device->writeDone.get();
  ResetEvent(overlapped.hEvent);
  DWORD written = 0;
  HidStatus status = kHidSuccess;
  if (!WriteFile(device->handle.get(), data, static_cast<DWORD>(length), &written, &overlapped)) {
    const DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING) return static_cast<HidStatus>(error);
    // Writes get no cancel event: HidCancelRead does not stop them, only their timeout does.
    status = Finish(device->handle.get(), &overlapped, nullptr, timeoutMs, &written);
  } else if (!GetOverlappedResult(device->handle.get(), &overlapped, &written, TRUE)) {
    status = static_cast<HidStatus>(GetLastError());
  }
  *transferred = written;
  return status;
}

// buffer[0] holds the id of the report asked for.
HidStatus HidGetInputReport(HidDevice* device, std::uint8_t* buffer, std::size_t length, std::size_t* transferred) {
  if (!device || !buffer || !transferred || length == 0) return kHidInvalidParameter;
  *transferred = 0;
  if (device->relayed) {
    const std::vector<std::uint8_t> answer = relay::Ask(relay::FrameWriter(relay::kRelayGetInputReport)
                                                            .U16(static_cast<std::uint16_t>(length))
                                                            .U8(buffer[0])
                                                            .Text(device->info.path)
                                                            .Frame(),
                                                        kCategory, kRelayAnswerMs);
    if (const HidStatus status = RelayStatus(answer); status != kHidSuccess) return status;
    // The report follows the 5-byte status header and is cut to `length`: with length 9 and a
    // 12-byte answer, 7 bytes are copied.
    const std::size_t size = std::min(length, answer.size() - 5);
    std::memcpy(buffer, answer.data() + 5, size);
    *transferred = size;
    return kHidSuccess;
  }
  // On success the whole buffer counts as transferred.
  if (!HidD_GetInputReport(device->handle.get(), buffer, static_cast<ULONG>(length))) return static_cast<HidStatus>(GetLastError());
  *transferred = length;
  return kHidSuccess;
}

}  // namespace platform
