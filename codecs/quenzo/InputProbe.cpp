#include "InputProbe.h"

#include "Number.h"
#include "Options.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace quenzo {

const char kProbeEntries[] =
    "stream=index,codec_type,codec_name,channels,duration,r_frame_rate,avg_frame_rate,"
    "color_transfer:stream_tags=DURATION:stream_disposition=attached_pic:"
    "format_tags=creation_time";

const ProbedStream* ProbedInput::Nth(std::string_view type, int n) const {
    for (const ProbedStream& s : streams)
        if (s.type == type && n-- == 0)
            return &s;
    return nullptr;
}

int ProbedInput::Count(std::string_view type) const {
    int n = 0;
    for (const ProbedStream& s : streams)
        n += s.type == type;
    return n;
}

namespace {

// A flat value: a number as it stands, or a quoted text with backslash
// escapes.
std::string Unquote(std::string_view v) {
    if (v.size() < 2 || v.front() != '"' || v.back() != '"')
        return std::string(v);
    v = v.substr(1, v.size() - 2);
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        const char c = v[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return out;
}

} // namespace

ProbedInput ParseFlatProbe(std::string_view text) {
    ProbedInput input;
    static constexpr std::string_view kStream = "streams.stream.";
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view key = line.substr(0, eq);
        const std::string value = Unquote(line.substr(eq + 1));
        if (key == "format.tags.creation_time") {
            input.creationTime = value;
            continue;
        }
        if (key.substr(0, kStream.size()) != kStream)
            continue;
        key.remove_prefix(kStream.size());
        size_t number = 0;
        const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), number);
        if (ec != std::errc() || end == key.data() + key.size() || *end != '.' || number > 4096)
            continue;
        const std::string_view field = key.substr(end - key.data() + 1);
        if (input.streams.size() <= number)
            input.streams.resize(number + 1);
        ProbedStream& s = input.streams[number];
        if (field == "codec_type")
            s.type = value;
        else if (field == "codec_name")
            s.codec = value;
        else if (field == "channels")
            s.channels = static_cast<int>(qv::NumberOr(value, 0));
        else if (field == "duration")
            s.duration = value;
        else if (field == "r_frame_rate")
            s.baseRate = value;
        else if (field == "avg_frame_rate")
            s.averageRate = value;
        else if (field == "color_transfer")
            s.transfer = value;
        else if (field == "disposition.attached_pic")
            s.attachedPicture = value == "1";
        else if (field == "tags.DURATION")
            s.durationTag = value;
    }
    return input;
}

double StreamSeconds(const ProbedStream& s) {
    for (const std::string& text : {s.duration, s.durationTag}) {
        const std::optional<double> seconds = ParseTime(text);
        if (seconds && *seconds > 0)
            return *seconds;
    }
    return 0;
}

double VariableRate(const ProbedStream& video) {
    auto fraction = [](std::string_view part) -> double {
        std::string_view rest;
        const double num = qv::LeadingNumber(part, &rest).value_or(0);
        if (rest.empty() || rest.front() != '/')
            return 0;
        const double den = qv::LeadingNumber(rest.substr(1)).value_or(0);
        return num > 0 && den > 0 ? num / den : 0;
    };
    const double base = fraction(video.baseRate);
    const double average = fraction(video.averageRate);
    if (base <= 0 || average <= 0)
        return 0;
    return std::abs(base / average - 1) > 0.01 ? average : 0;
}

} // namespace quenzo
