#include "pond/pond_options.h"

#include "pond/pond_lure.h"

#include <limits>
#include <optional>

namespace pond {
namespace {

std::string Narrow(const std::wstring& s) {
    std::string out;
    for (wchar_t c : s)
        out += (c > 0 && c < 128) ? static_cast<char>(c) : '?';
    return out;
}

// A whole decimal number in [low, high]; nothing else may stand in the text.
bool ParseNumber(const std::wstring& text, long long low, long long high, long long& value) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == L'-';
    if (negative)
        i = 1;
    if (i == text.size())
        return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9')
            return false;
        v = v * 10 + (text[i] - L'0');
        if (v > std::numeric_limits<int>::max())
            return false;
    }
    value = negative ? -v : v;
    return value >= low && value <= high;
}

// Comma-separated numbers, exactly `count` of them, each in [low, high].
bool ParseList(const std::wstring& text, size_t count, long long low, long long high, std::vector<long long>& values) {
    values.clear();
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(L',', start);
        long long v = 0;
        if (!ParseNumber(text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start), low,
                         high, v)) {
            return false;
        }
        values.push_back(v);
        if (comma == std::wstring::npos)
            break;
        start = comma + 1;
    }
    return values.size() == count;
}

constexpr long long kMaxMs = 24LL * 3600 * 1000;

bool IsKnownOption(const std::wstring& name) {
    return name == L"--seed" || name == L"--scene" || name == L"--pos" || name == L"--stats" ||
           name == L"--indicator" || name == L"--bite" || name == L"--land" || name == L"--whisper" ||
           name == L"--disconnect" || name == L"--close" || name == L"--noise" || name == L"--noise-db" ||
           name == L"--volume" || name == L"--ambience" || name == L"--rival" || name == L"--drop" ||
           name == L"--bags";
}

// A seed: up to 19 decimal digits and nothing else.
bool ParseSeed(const std::wstring& text, std::uint64_t& seed) {
    bool digits = !text.empty() && text.size() <= 19;
    for (wchar_t c : text)
        digits = digits && c >= L'0' && c <= L'9';
    if (!digits)
        return false;
    size_t used = 0;
    seed = std::stoull(text, &used);
    return true;
}

// Applies `value` to the known option `name`. Returns nothing when it does, or, for a bad value, what the
// option expects (and `out` stays as it was).
std::optional<std::string> ApplyOption(const std::wstring& name, const std::wstring& value, CommandLine& out) {
    if (std::optional<std::string> lure = ApplyLureOption(name, value, out.options.lure))
        return lure->empty() ? std::nullopt : lure;
    std::vector<long long> n;
    if (name == L"--seed") {
        if (!ParseSeed(value, out.options.seed))
            return "expected a whole number from 0";
    } else if (name == L"--scene") {
        const std::optional<Scene> scene = SceneFromName(std::string(value.begin(), value.end()));
        if (!scene)
            return "expected dark, bright, dusk, sunlit or pale";
        out.options.scene = *scene;
    } else if (name == L"--noise") {
        const std::optional<Noise> noise = NoiseFromName(std::string(value.begin(), value.end()));
        if (!noise)
            return "expected none, other, music, voice or drums";
        out.options.noise = *noise;
    } else if (name == L"--ambience") {
        const std::optional<Ambience> ambience = AmbienceFromName(std::string(value.begin(), value.end()));
        if (!ambience)
            return "expected lapping, waves, rain or storm";
        out.options.sound.ambience = *ambience;
    } else if (name == L"--volume" || name == L"--noise-db") {
        long long db = 0;
        if (!ParseNumber(value, -90, 20, db))
            return "expected whole decibels from -90 to 20";
        if (name == L"--volume")
            out.options.sound.volumeDb = static_cast<double>(db);
        else
            out.options.sound.noiseDb = static_cast<double>(db);
    } else if (name == L"--rival") {
        const size_t comma = value.find(L',');
        long long gap = 0, below = 0;
        if (comma == std::wstring::npos || !ParseNumber(value.substr(0, comma), -10000, 10000, gap) ||
            !ParseNumber(value.substr(comma + 1), 0, 60, below))
            return "expected GAP_MS,BELOW_DB: the gap from -10000 to 10000 ms, the decibels from 0 to 60";
        out.options.rival = Rival{static_cast<int>(gap), static_cast<double>(below)};
    } else if (name == L"--drop") {
        if (!(ParseList(value, 2, 0, kMaxMs, n) || ParseList(value, 3, 0, kMaxMs, n)) || n[1] > 90 ||
            (n.size() == 3 && n[2] > 60000))
            return "expected AT_MS,DB or AT_MS,DB,FADE_MS: DB up to 90, FADE_MS up to 60000";
        out.options.sound.drop = VolumeDrop{n[0], static_cast<double>(n[1]), n.size() == 3 ? n[2] : 1000};
    } else if (name == L"--pos") {
        if (!ParseList(value, 2, -100000, 100000, n))
            return "expected X,Y";
        out.position = Point{static_cast<int>(n[0]), static_cast<int>(n[1])};
    } else if (name == L"--stats") {
        if (value.empty())
            return "expected a file path";
        out.statsPath = value;
    } else if (name == L"--indicator") {
        if (!ParseList(value, 3, 0, 255, n))
            return "expected R,G,B, each 0 to 255";
        out.options.indicator = {static_cast<std::uint8_t>(n[0]), static_cast<std::uint8_t>(n[1]),
                                 static_cast<std::uint8_t>(n[2])};
    } else if (name == L"--bite") {
        if (value == L"game") {
            out.options.biteRange.reset();
        } else if (ParseList(value, 2, 0, kMaxMs, n) && n[0] <= n[1]) {
            out.options.biteRange = BiteRange{.minMs = static_cast<int>(n[0]), .maxMs = static_cast<int>(n[1])};
        } else {
            return "expected game, or MIN_MS,MAX_MS with MIN_MS no greater than MAX_MS";
        }
    } else if (name == L"--bags") {
        long long fish = 0;
        if (!ParseNumber(value, 0, 1000000, fish))
            return "expected how many fish the bags take, from 0";
        out.options.bags = static_cast<int>(fish);
    } else {  // --land and the times of what happens to a player left alone
        long long ms = 0;
        if (!ParseNumber(value, 0, kMaxMs, ms))
            return "expected milliseconds from 0";
        if (name == L"--land")
            out.options.landMs = static_cast<int>(ms);
        else if (name == L"--whisper")
            out.options.whisperAtMs = ms;
        else if (name == L"--disconnect")
            out.options.disconnectAtMs = ms;
        else
            out.options.closeAtMs = ms;
    }
    return std::nullopt;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::wstring>& args, CommandLine& out, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring& name = args[i];
        const std::string shown = Narrow(name);
        if (name == L"--night") {  // the options without a value
            out.options.night = true;
            continue;
        }
        if (name == L"--first-row") {
            out.options.firstRowLanding = true;
            continue;
        }
        if (name == L"--silent-landing") {
            out.options.sound.landingPlop = false;
            continue;
        }
        if (!IsKnownOption(name) && !IsLureOption(name)) {
            error = "pond: unknown option '" + shown + "'";
            return false;
        }
        if (i + 1 >= args.size()) {
            error = "pond: " + shown + " needs a value";
            return false;
        }
        const std::wstring& value = args[++i];
        if (const auto expected = ApplyOption(name, value, out)) {
            error = "pond: bad value '" + Narrow(value) + "' for " + shown + ": " + *expected;
            return false;
        }
    }
    return true;
}

}  // namespace pond
