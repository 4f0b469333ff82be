// Listening on Windows, on a thread of its own, through the best source the system offers:
//   1. only the game's own sound: process loopback of the game's process tree, activated
//      asynchronously on the virtual process-loopback device (Microsoft names Windows 10 build
//      20348, a server build: in practice Windows 11);
//   2. everything the default output plays: shared-mode loopback on the default render endpoint;
//   3. a capture endpoint that monitors the default output ("Monitor of ..." under PulseAudio);
//   4. nothing.
// Wine 8 accepts the loopback flag in Initialize but then refuses the capture service
// (AUDCLNT_E_WRONG_ENDPOINT_TYPE), so a source counts as open only once its capture client is in
// hand. What each poll brings goes into the ring as one packet, which the session drains. A
// device that goes away is looked for again every second; a new default output is followed
// (the endpoint is opened anew on it); a source that gives nothing for a while is said once, and
// the game's own sound is then given up for the default output's.
#include <windows.h>

#include <initguid.h>

#include <audioclient.h>
#include <functiondiscoverykeys_devpkey.h>
#include <mmdeviceapi.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound.h"
#include "platform/sound_capture.h"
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

// The extensible format's subtypes for integer and float samples.
constexpr GUID kPcmSubFormat{0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr GUID kFloatSubFormat{0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

constexpr REFERENCE_TIME kBufferHns = 2000000;  // 200 ms
constexpr int kRingSeconds = 10;
constexpr DWORD kPollMs = 10;
constexpr std::int64_t kRetryMs = 1000;
constexpr DWORD kActivationWaitMs = 3000;

// Reference counting for the COM objects we implement: freed with the last reference.
template <typename Self>
class Counted {
  public:
    ULONG AddRefCount() { return ++references_; }
    ULONG ReleaseCount() {
        const ULONG left = --references_;
        if (left == 0)
            delete static_cast<Self*>(this);
        return left;
    }

  private:
    std::atomic<ULONG> references_{1};
};

// One process-loopback activation: its parameters, the event its completion signals and the
// completion handler are one reference-counted object. The system holds a reference until it has
// completed, so a completion that comes after we stopped waiting (the wait is bounded) still finds
// all three alive; the last reference, ours or the system's, frees them. Agile, as it must be.
class Activation : public IActivateAudioInterfaceCompletionHandler, public IAgileObject, public Counted<Activation> {
  public:
    explicit Activation(DWORD processId) : params_{kActivationProcessLoopback, {processId, kIncludeTargetProcessTree}} {
        PropVariantInit(&variant_);
        // Points into params_ and owns nothing: never cleared.
        variant_.vt = VT_BLOB;
        variant_.blob.cbSize = sizeof params_;
        variant_.blob.pBlobData = reinterpret_cast<BYTE*>(&params_);
    }
    virtual ~Activation() = default;
    PROPVARIANT* Params() { return &variant_; }
    HANDLE Done() const { return done_.get(); }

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
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefCount(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseCount(); }
    HRESULT STDMETHODCALLTYPE ActivateCompleted(IActivateAudioInterfaceAsyncOperation*) override {
        SetEvent(done_.get());
        return S_OK;
    }

  private:
    ActivationParams params_;
    PROPVARIANT variant_;
    win::KernelHandle done_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

// Told by the system when the default output changes. A notification must not block, release a
// device or register anything, so it only flags the change and wakes the capture thread.
class DefaultOutputWatch : public IMMNotificationClient, public Counted<DefaultOutputWatch> {
  public:
    virtual ~DefaultOutputWatch() = default;
    HANDLE Wake() const { return wake_.get(); }
    bool TakeChange() { return changed_.exchange(false); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IMMNotificationClient)) {
            *out = static_cast<IMMNotificationClient*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefCount(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseCount(); }
    // Called once for each role that moved: the console role is the one a game plays on and the
    // one listened to.
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) override {
        if (flow == eRender && role == eConsole) {
            changed_ = true;
            SetEvent(wake_.get());
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

  private:
    std::atomic<bool> changed_{false};
    win::KernelHandle wake_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
};

// One open source: the client and its capture service, and how to read its samples.
struct OpenSource {
    win::ComRef<IAudioClient> client;
    win::ComRef<IAudioCaptureClient> capture;
    int rate = 0;
    int channels = 0;
    SampleLayout layout;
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

// How `format` stores its samples, when they can be read: integers or floats, each channel's
// sample in a container of its own.
std::optional<SampleLayout> LayoutOf(const WAVEFORMATEX& format) {
    bool isFloat = format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    bool isInteger = format.wFormatTag == WAVE_FORMAT_PCM;
    if (format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && format.cbSize >= 22) {
        const GUID& sub = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format).SubFormat;
        isFloat = sub == kFloatSubFormat;
        isInteger = sub == kPcmSubFormat;
    }
    const SampleLayout layout{isFloat, format.wBitsPerSample / 8};
    if ((!isFloat && !isInteger) || format.wBitsPerSample % 8 != 0 || format.nChannels == 0 ||
        format.nBlockAlign != format.nChannels * layout.bytes || !CanConvert(layout))
        return std::nullopt;
    return layout;
}

// Initializes `client` in shared mode with `format` and takes its capture service.
bool StartCapture(OpenSource& source, const WAVEFORMATEX& format, DWORD flags) {
    const std::optional<SampleLayout> layout = LayoutOf(format);
    if (!layout)
        return false;
    if (FAILED(source.client->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, kBufferHns, 0, &format, nullptr)))
        return false;
    // The call that tells whether this really is a source (see the top of the file).
    if (FAILED(source.client->GetService(__uuidof(IAudioCaptureClient), source.capture.PutVoid())))
        return false;
    source.rate = static_cast<int>(format.nSamplesPerSec);
    source.channels = format.nChannels;
    source.layout = *layout;
    source.blockAlign = format.nBlockAlign;
    return SUCCEEDED(source.client->Start());
}

bool OpenGameProcess(DWORD processId, OpenSource& source) {
    // The library stays loaded: an activation we stopped waiting for may still complete in it.
    const HMODULE library = LoadLibraryW(L"mmdevapi.dll");
    const auto activate = library ? reinterpret_cast<ActivateAudioInterfaceAsyncFn>(
                                        reinterpret_cast<void*>(GetProcAddress(library, "ActivateAudioInterfaceAsync")))
                                  : nullptr;
    if (!activate || processId == 0)
        return false;
    win::ComRef<Activation> activation;
    *activation.Put() = new Activation(processId);
    if (!activation->Done())
        return false;
    win::ComRef<IActivateAudioInterfaceAsyncOperation> operation;
    const HRESULT started = activate(kProcessLoopbackDevice, __uuidof(IAudioClient), activation->Params(),
                                     activation.get(), operation.Put());
    // Systems without process loopback answer at once, or never complete.
    if (FAILED(started) || !operation || WaitForSingleObject(activation->Done(), kActivationWaitMs) != WAIT_OBJECT_0)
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

std::string DefaultOutputName(IMMDeviceEnumerator* devices) {
    win::ComRef<IMMDevice> output;
    if (!devices || FAILED(devices->GetDefaultAudioEndpoint(eRender, eConsole, output.Put())))
        return "no output";
    return FriendlyName(output.get());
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
    explicit WasapiListener(WindowHandle game) : ring_(kRingSeconds) {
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
    void Drain(const std::function<void(const SoundBlock&)>& take) override {
        ring_.Drain(take);
        const std::int64_t dropped = ring_.DroppedMs();
        if (dropped > saidDroppedMs_) {
            SoundChange change = Change(SoundChange::Kind::Dropped);
            change.droppedMs = dropped - saidDroppedMs_;
            change.totalDroppedMs = dropped;
            saidDroppedMs_ = dropped;
            Say(std::move(change));
        }
    }
    std::optional<SoundChange> TakeChange() override {
        std::lock_guard lock(mutex_);
        if (changes_.empty())
            return std::nullopt;
        SoundChange change = std::move(changes_.front());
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

    SoundChange Change(SoundChange::Kind kind) const {
        SoundChange change;
        change.kind = kind;
        change.source = source_;
        change.device = DeviceName();
        return change;
    }
    void Say(SoundChange change) {
        std::lock_guard lock(mutex_);
        changes_.push_back(std::move(change));
    }
    void SetDeviceName(const std::string& name) {
        std::lock_guard lock(mutex_);
        deviceName_ = name;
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
            SetDeviceName(source_ == SoundSource::None ? (devices ? "no sound device offers what the computer plays"
                                                                  : "the system's sound service does not answer")
                                                       : source.deviceName);
            SetEvent(ready_.get());
            if (source_ != SoundSource::None) {
                win::ComRef<DefaultOutputWatch> watch;
                *watch.Put() = new DefaultOutputWatch;
                const bool watching =
                    devices && watch->Wake() && SUCCEEDED(devices->RegisterEndpointNotificationCallback(watch.get()));
                Listen(devices.get(), source, watching ? watch.get() : nullptr);
                if (watching)
                    devices->UnregisterEndpointNotificationCallback(watch.get());
            }
        }
        if (SUCCEEDED(com))
            CoUninitialize();
    }

    // Reads packets until stopped: follows a new default output, opens a source that failed again
    // once it can be, and gives up a source that gives nothing.
    void Listen(IMMDeviceEnumerator* devices, OpenSource& source, DefaultOutputWatch* watch) {
        bool open = true;
        bool fresh = true;  // what comes next starts a stream
        std::int64_t retryAt = 0;
        bool nothingSaid = false;
        SilenceWatch silence;
        silence.Restart(Clock());
        while (!stop_) {
            if (watch)
                WaitForSingleObject(watch->Wake(), kPollMs);
            else
                Sleep(kPollMs);
            if (watch && watch->TakeChange())
                FollowDefaultOutput(devices, source, open, fresh, retryAt, silence);
            if (!open) {
                if (Clock() < retryAt)
                    continue;
                retryAt = Clock() + kRetryMs;
                source = OpenSource{};
                if (Open(source_, devices, source)) {
                    open = true;
                    fresh = true;
                    silence.Restart(Clock());
                    SetDeviceName(source.deviceName);
                    Say(Change(SoundChange::Kind::Back));
                }
                continue;
            }
            if (FAILED(ReadPackets(source, fresh, silence))) {
                // Unplugged, disabled, or the default output changed under it.
                source = OpenSource{};
                open = false;
                retryAt = Clock() + kRetryMs;
                Say(Change(SoundChange::Kind::Gone));
                continue;
            }
            if (!nothingSaid && silence.GaveNothing(Clock())) {
                nothingSaid = true;
                GiveUpNothing(devices, source, fresh);
            }
        }
    }

    // The default output changed: an endpoint listened to is no longer the default, and the new
    // one is opened; the game's own sound goes on wherever the game plays.
    void FollowDefaultOutput(IMMDeviceEnumerator* devices,
                             OpenSource& source,
                             bool& open,
                             bool& fresh,
                             std::int64_t& retryAt,
                             SilenceWatch& silence) {
        if (source_ != SoundSource::GameProcess) {
            const bool wasOpen = open;
            source = OpenSource{};
            open = Open(source_, devices, source);
            if (!open) {
                retryAt = Clock() + kRetryMs;
                if (wasOpen)
                    Say(Change(SoundChange::Kind::Gone));
                return;
            }
            fresh = true;
            silence.Restart(Clock());
            SetDeviceName(source.deviceName);
        }
        SoundChange change = Change(SoundChange::Kind::NewDefault);
        change.output = DefaultOutputName(devices);
        Say(std::move(change));
    }

    // Nothing came for a while: said once; the game's own sound is given up for what the default
    // output plays (the game's sound may reach it by a way process loopback does not hear).
    void GiveUpNothing(IMMDeviceEnumerator* devices, OpenSource& source, bool& fresh) {
        const SoundSource from = source_;
        if (from == SoundSource::GameProcess) {
            for (const SoundSource tier : {SoundSource::DefaultOutput, SoundSource::OutputMonitor}) {
                OpenSource next;
                if (Open(tier, devices, next)) {
                    source = std::move(next);
                    source_ = tier;
                    fresh = true;
                    SetDeviceName(source.deviceName);
                    break;
                }
            }
        }
        SoundChange change = Change(SoundChange::Kind::Nothing);
        change.from = from;
        Say(std::move(change));
    }

    // Takes every packet waiting into the ring, as one packet a poll, cut where the system said a
    // glitch came.
    HRESULT ReadPackets(OpenSource& source, bool& fresh, SilenceWatch& silence) {
        const std::size_t width = static_cast<std::size_t>(source.channels);
        std::size_t frames = 0;
        cuts_.clear();
        UINT32 packet = 0;
        HRESULT hr = source.capture->GetNextPacketSize(&packet);
        while (SUCCEEDED(hr) && packet > 0) {
            BYTE* data = nullptr;
            UINT32 count = 0;
            DWORD flags = 0;
            hr = source.capture->GetBuffer(&data, &count, &flags, nullptr, nullptr);
            if (FAILED(hr))
                break;
            if (flags & AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY) {
                if (frames > 0)
                    cuts_.push_back(frames);
                else
                    fresh = true;
            }
            if (gathered_.size() < (frames + count) * width)
                gathered_.resize((frames + count) * width);
            float* out = gathered_.data() + frames * width;
            if (flags & AUDCLNT_BUFFERFLAGS_SILENT)
                std::fill_n(out, count * width, 0.0f);
            else
                ConvertSamples(source.layout, data, count * width, out);
            frames += count;
            source.capture->ReleaseBuffer(count);
            hr = source.capture->GetNextPacketSize(&packet);
        }
        if (frames == 0)
            return hr;
        // The newest frame was captured about now.
        const std::int64_t now = Clock();
        const std::int64_t firstMs = now - static_cast<std::int64_t>(frames) * 1000 / source.rate;
        silence.Heard(gathered_.data(), frames * width, now);
        cuts_.push_back(frames);
        std::size_t from = 0;
        for (const std::size_t to : cuts_) {
            ring_.Push(firstMs + static_cast<std::int64_t>(from) * 1000 / source.rate, source.rate, source.channels,
                       gathered_.data() + from * width, static_cast<int>(to - from), fresh || from > 0);
            from = to;
        }
        fresh = false;
        return hr;
    }

    SoundRing ring_;
    std::vector<float> gathered_;     // the capture thread's: what one poll brought
    std::vector<std::size_t> cuts_;   // and where in it the system said glitches came
    std::int64_t saidDroppedMs_ = 0;  // the reader's
    DWORD processId_ = 0;
    win::KernelHandle ready_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<SoundSource> source_{SoundSource::None};
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::string deviceName_;
    std::vector<SoundChange> changes_;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<SoundListener> ListenToGame(WindowHandle game) {
    return std::make_unique<WasapiListener>(game);
}

}  // namespace platform
