// The installer's command line: what `kirnex --help` and `kirnex --version`
// print, and how the arguments are read.
#pragma once

const char* usageText();
const char* versionText();

// What the arguments ask for. --help (-h) and --version print their text and
// end, whichever comes first, wherever it stands; any other argument is an
// unknown option and ends the installer before it touches the terminal.
struct TArguments {
    const char* printText = nullptr; // print this and end with 0
    const char* unknown = nullptr;   // the first argument that is no option: end with 3
};

TArguments parseArguments(int argc, const char* const* argv);
