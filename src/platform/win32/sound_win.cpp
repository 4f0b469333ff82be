// Listening on Windows, on a thread of its own, through the best source the system offers:
//   1. only the game's own sound: process loopback of the game's process tree (Windows 10 build
//      20348 and later), activated asynchronously on the virtual process-loopback device;
//   2. everything the default output plays: shared-mode loopback on the default render endpoint;
//   3. a capture endpoint that monitors the default output ("Monitor of ..." under PulseAudio);
//   4. nothing.
// Wine 8 accepts the loopback flag in Initialize but then refuses the capture service
// (AUDCLNT_E_WRONG_ENDPOINT_TYPE), so a source counts as open only once its capture client is in
// hand. Packets go into a fixed ring that the session drains; a device that goes away is looked
// for again every second.
#include <windows.h>

#include <initguid.h>

#include <audioclient.h>
#include <functiondiscoverykeys_devpkey.h>
#include <mmdeviceapi.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound.h"
#include "platform/sound_ring.h"
#include "platform/win32/text_win.h"
#include "platform/win32/win_handles.h"

namespace platform {
namespace {

// What the process-loopback activation takes (audioclientactivationparams.h, which this SDK lacks).
enum AudioClientActivationType { kActivationDefault = 0, kActivationProcessLoopback = 1 };
enum ProcessLoopbackMode { kIncludeTargetProcessTree = 0 };
struct ProcessLoopbackParams {
    DWORD targetProcessId;
    ProcessLoopbackMode mode;
};
struct ActivationParams {
    AudioClientActivationType type;
    ProcessLoopbackParams loopback;
};
constexpr wchar_t kProcessLoopbackDevice[] = L"VAD\\Process_Loopback";
using ActivateAudioInterfaceAsyncFn = HRESULT(WINAPI*)(LPCWSTR,
                                                       REFIID,
                                                       PROPVARIANT*,
                                                       IActivateAudioInterfaceCompletionHandler*,
                                                       IActivateAudioInterfaceAsyncOperation**);

// Memory that COM handed over, freed on destruction.
void FreeCoTaskMemory(WAVEFORMATEX* memory) {
    CoTaskMemFree(memory);
}
using MixFormat = win::OwnedHandle<WAVEFORMATEX*, &FreeCoTaskMemory>;

// The extensible format's subtype for 32-bit float samples.
constexpr GUID kFloatSubFormat{0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

constexpr REFERENCE_TIME kBufferHns = 2000000;  // 200 ms
constexpr int kRingBlocks = 1024;               // about 20 s at 48 kHz in stereo
constexpr DWORD kPollMs = 10;
constexpr DWORD kRetryMs = 1000;

// Signals an event when the asynchronous activation has completed; agile, as it must be.
class ActivationDone : public IActivateAudioInterfaceCompletionHandler, public IAgileObject {
  public:
    explicit ActivationDone(HANDLE event) : event_(event) {}
    virtual ~ActivationDone() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IActivateAudioInterfaceCompletionHandler)) {
            *out = static_cast<IActivateAudioInterfaceCompletionHandler*>(this);
        } else if (riid == __uuidof(IAgileObject)) {
            *out = static_cast<IAgileObject*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE ActivateCompleted(IActivateAudioInterfaceAsyncOperation*) override {
        SetEvent(event_);
        return S_OK;
    }

  private:
    HANDLE event_;
    std::atomic<ULONG> references_{1};
};

// One open source: the client and its capture service, and how to read its samples.
struct OpenSource {
    win::ComRef<IAudioClient> client;
    win::ComRef<IAudioCaptureClient> capture;
    int rate = 0;
    int channels = 0;
    bool isFloat = false;
    int bitsPerSample = 0;
    int blockAlign = 0;
    std::string deviceName;
};

std::string FriendlyName(IMMDevice* device) {
    win::ComRef<IPropertyStore> store;
    if (FAILED(device->OpenPropertyStore(STGM_READ, store.Put())))
        return "";
    PROPVARIANT value;
    PropVariantInit(&value);
    std::string name;
    if (SUCCEEDED(store->GetValue(PKEY_Device_FriendlyName, &value)) && value.vt == VT_LPWSTR)
        name = win::WideToUtf8(value.pwszVal);
    PropVariantClear(&value);
    return name;
}

// Initializes `client` in shared mode with `format` and takes its capture service.
bool StartCapture(OpenSource& source, const WAVEFORMATEX& format, DWORD flags) {
    if (FAILED(source.client->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, kBufferHns, 0, &format, nullptr)))
        return false;
    // The call that tells whether this really is a source (see the top of the file).
    if (FAILED(source.client->GetService(__uuidof(IAudioCaptureClient), source.capture.PutVoid())))
        return false;
    source.rate = static_cast<int>(format.nSamplesPerSec);
    source.channels = format.nChannels;
    source.bitsPerSample = format.wBitsPerSample;
    source.blockAlign = format.nBlockAlign;
    source.isFloat = format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT ||
                     (format.wFormatTag == WAVE_FORMAT_EXTENSIBLE &&
                      reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format).SubFormat == kFloatSubFormat);
    return SUCCEEDED(source.client->Start());
}

bool OpenGameProcess(DWORD processId, OpenSource& source) {
    const HMODULE library = LoadLibraryW(L"mmdevapi.dll");
    const auto activate = library ? reinterpret_cast<ActivateAudioInterfaceAsyncFn>(
                                        reinterpret_cast<void*>(GetProcAddress(library, "ActivateAudioInterfaceAsync")))
                                  : nullptr;
    if (!activate || processId == 0)
        return false;
    ActivationParams params{kActivationProcessLoopback, {processId, kIncludeTargetProcessTree}};
    PROPVARIANT activation;
    PropVariantInit(&activation);
    activation.vt = VT_BLOB;
    activation.blob.cbSize = sizeof params;
    activation.blob.pBlobData = reinterpret_cast<BYTE*>(&params);
    win::KernelHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    auto* handler = new ActivationDone(done.get());
    win::ComRef<IActivateAudioInterfaceAsyncOperation> operation;
    const HRESULT started =
        activate(kProcessLoopbackDevice, __uuidof(IAudioClient), &activation, handler, operation.Put());
    handler->Release();
    // Systems without process loopback answer at once, or never complete.
    if (FAILED(started) || WaitForSingleObject(done.get(), 3000) != WAIT_OBJECT_0)
        return false;
    HRESULT result = E_FAIL;
    win::ComRef<IUnknown> unknown;
    if (FAILED(operation->GetActivateResult(&result, unknown.Put())) || FAILED(result) || !unknown)
        return false;
    if (FAILED(unknown->QueryInterface(__uuidof(IAudioClient), source.client.PutVoid())))
        return false;
    // Process loopback has no mix format of its own: it converts to what it is asked for.
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 48000;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = 48000 * 4;
    source.deviceName = "the game";
    return StartCapture(source, format, AUDCLNT_STREAMFLAGS_LOOPBACK | AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM);
}

bool OpenDevice(IMMDevice* device, DWORD flags, OpenSource& source) {
    if (FAILED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, source.client.PutVoid())))
        return false;
    WAVEFORMATEX* mix = nullptr;
    if (FAILED(source.client->GetMixFormat(&mix)) || !mix)
        return false;
    const MixFormat owned(mix);
    source.deviceName = FriendlyName(device);
    return StartCapture(source, *mix, flags);
}

bool OpenDefaultOutput(IMMDeviceEnumerator* devices, OpenSource& source) {
    win::ComRef<IMMDevice> output;
    if (FAILED(devices->GetDefaultAudioEndpoint(eRender, eConsole, output.Put())))
        return false;
    return OpenDevice(output.get(), AUDCLNT_STREAMFLAGS_LOOPBACK, source);
}

bool OpenOutputMonitor(IMMDeviceEnumerator* devices, OpenSource& source) {
    win::ComRef<IMMDeviceCollection> inputs;
    if (FAILED(devices->EnumAudioEndpoints(eCapture, DEVICE_STATE_ACTIVE, inputs.Put())))
        return false;
    std::string wanted;
    win::ComRef<IMMDevice> output;
    if (SUCCEEDED(devices->GetDefaultAudioEndpoint(eRender, eConsole, output.Put())))
        wanted = "Monitor of " + FriendlyName(output.get());
    UINT count = 0;
    inputs->GetCount(&count);
    // The monitor of the default output when it can be told, else the first monitor.
    win::ComRef<IMMDevice> chosen;
    for (UINT i = 0; i < count; ++i) {
        win::ComRef<IMMDevice> input;
        if (FAILED(inputs->Item(i, input.Put())))
            continue;
        const std::string name = FriendlyName(input.get());
        if (name.rfind("Monitor of", 0) != 0)
            continue;
        if (!chosen || name == wanted)
            chosen = std::move(input);
        if (name == wanted)
            break;
    }
    return chosen && OpenDevice(chosen.get(), 0, source);
}

class WasapiListener : public SoundListener {
  public:
    explicit WasapiListener(WindowHandle game) : ring_(kRingBlocks) {
        DWORD process = 0;
        GetWindowThreadProcessId(reinterpret_cast<HWND>(game), &process);
        processId_ = process;
        thread_ = std::thread([this] { Run(); });
        // The source is known once the thread has tried them; the session's first line says it.
        WaitForSingleObject(ready_.get(), 10000);
    }
    ~WasapiListener() override {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

    SoundSource Source() const override { return source_; }
    std::string DeviceName() const override {
        std::lock_guard lock(mutex_);
        return deviceName_;
    }
    void Drain(const std::function<void(const SoundBlock&)>& take) override { ring_.Drain(take); }
    std::optional<bool> TakeDeviceChange() override {
        std::lock_guard lock(mutex_);
        if (changes_.empty())
            return std::nullopt;
        const bool change = changes_.front();
        changes_.erase(changes_.begin());
        return change;
    }

  private:
    bool Open(SoundSource tier, IMMDeviceEnumerator* devices, OpenSource& source) {
        switch (tier) {
            case SoundSource::GameProcess:
                return OpenGameProcess(processId_, source);
            case SoundSource::DefaultOutput:
                return devices && OpenDefaultOutput(devices, source);
            case SoundSource::OutputMonitor:
                return devices && OpenOutputMonitor(devices, source);
            case SoundSource::None:
                break;
        }
        return false;
    }

    void Run() {
        const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
            win::ComRef<IMMDeviceEnumerator> devices;
            CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                             devices.PutVoid());
            OpenSource source;
            for (const SoundSource tier :
                 {SoundSource::GameProcess, SoundSource::DefaultOutput, SoundSource::OutputMonitor}) {
                source = OpenSource{};
                if (Open(tier, devices.get(), source)) {
                    source_ = tier;
                    break;
                }
            }
            {
                std::lock_guard lock(mutex_);
                deviceName_ = source_ == SoundSource::None ? (devices ? "no sound device offers what the computer plays"
                                                                      : "the system's sound service does not answer")
                                                           : source.deviceName;
            }
            SetEvent(ready_.get());
            if (source_ != SoundSource::None)
                Listen(devices.get(), source);
        }
        if (SUCCEEDED(com))
            CoUninitialize();
    }

    // Reads packets until stopped; a source that fails is opened again once it can be.
    void Listen(IMMDeviceEnumerator* devices, OpenSource& source) {
        std::vector<float> samples(SoundRing::kBlockFloats);
        bool open = true;
        while (!stop_) {
            if (!open) {
                Sleep(kRetryMs);
                source = OpenSource{};
                if (Open(source_, devices, source)) {
                    open = true;
                    std::lock_guard lock(mutex_);
                    changes_.push_back(true);
                }
                continue;
            }
            Sleep(kPollMs);
            UINT32 packet = 0;
            HRESULT hr = source.capture->GetNextPacketSize(&packet);
            while (SUCCEEDED(hr) && packet > 0) {
                BYTE* data = nullptr;
                UINT32 frames = 0;
                DWORD flags = 0;
                hr = source.capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr);
                if (FAILED(hr))
                    break;
                const std::int64_t endMs = Clock();
                const int channels = source.channels;
                const int perChunk = SoundRing::kBlockFloats / std::max(1, channels);
                for (UINT32 done = 0; done < frames;) {
                    const int count = static_cast<int>(std::min<UINT32>(static_cast<UINT32>(perChunk), frames - done));
                    Convert(source, flags & AUDCLNT_BUFFERFLAGS_SILENT ? nullptr : data + done * source.blockAlign,
                            count, samples.data());
                    const std::int64_t firstMs =
                        endMs - static_cast<std::int64_t>(frames - done) * 1000 / std::max(1, source.rate);
                    ring_.Push(firstMs, source.rate, channels, samples.data(), count);
                    done += static_cast<UINT32>(count);
                }
                source.capture->ReleaseBuffer(frames);
                hr = source.capture->GetNextPacketSize(&packet);
            }
            if (FAILED(hr)) {
                // Unplugged, disabled, or the default output changed under it.
                source = OpenSource{};
                open = false;
                std::lock_guard lock(mutex_);
                changes_.push_back(false);
            }
        }
    }

    static void Convert(const OpenSource& source, const BYTE* data, int frames, float* out) {
        const std::size_t count = static_cast<std::size_t>(frames) * source.channels;
        if (!data) {
            std::fill_n(out, count, 0.0f);
            return;
        }
        const int bytes = source.bitsPerSample / 8;
        for (std::size_t i = 0; i < count; ++i) {
            const BYTE* p = data + i * static_cast<std::size_t>(bytes);
            if (source.isFloat && bytes == 4) {
                float v;
                std::memcpy(&v, p, 4);
                out[i] = v;
            } else if (bytes == 2) {
                std::int16_t v;
                std::memcpy(&v, p, 2);
                out[i] = static_cast<float>(v) / 32768.0f;
            } else if (bytes == 3) {
                const std::int32_t v = static_cast<std::int32_t>((p[0] << 8) | (p[1] << 16) | (p[2] << 24)) >> 8;
                out[i] = static_cast<float>(v) / 8388608.0f;
            } else if (bytes == 4) {
                std::int32_t v;
                std::memcpy(&v, p, 4);
                out[i] = static_cast<float>(v) / 2147483648.0f;
            } else {
                out[i] = 0;
            }
        }
    }

    SoundRing ring_;
    DWORD processId_ = 0;
    win::KernelHandle ready_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<SoundSource> source_{SoundSource::None};
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::string deviceName_;
    std::vector<bool> changes_;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<SoundListener> ListenToGame(WindowHandle game) {
    return std::make_unique<WasapiListener>(game);
}

}  // namespace platform
