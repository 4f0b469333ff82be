// pond.exe's command line, kept portable so its rules are tested on every home.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pond/pond.h"

namespace pond {

struct CommandLine {
    Options options;
    std::optional<Point> position;  // the window's outer top-left corner on the screen
    std::wstring statsPath;         // empty: no stats file
};

inline constexpr char kUsage[] =
    "usage: pond.exe [--seed N] [--scene dark|bright|dusk|sunlit|pale] [--pos X,Y] [--stats PATH]\n"
    "                [--indicator R,G,B] [--bite game|MIN_MS,MAX_MS] [--land MS]\n"
    "                [--whisper MS] [--disconnect MS] [--close MS] [--night] [--silent-landing] [--first-row]\n"
    "                [--noise other|music|voice|drums] [--noise-db DB] [--volume DB]\n"
    "                [--ambience lapping|waves|rain|storm] [--rival GAP_MS,BELOW_DB] [--drop AT_MS,DB[,FADE_MS]]\n"
    "                [--lure KEY,MINUTES] [--lure-minute MS] [--lure-cast MS] [--bags N]\n";

// Reads the arguments that follow the program name. False, with a one-line reason in `error`,
// when an option is unknown, lacks its value or has a value out of range.
bool ParseCommandLine(const std::vector<std::wstring>& args, CommandLine& out, std::string& error);

}  // namespace pond
