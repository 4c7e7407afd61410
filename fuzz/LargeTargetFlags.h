#pragma once
// libFuzzer flags of a target that reaches tens of thousands of edges (a whole
// workbook read and written); included by one source file of the target, since
// it defines the hook libFuzzer calls before it reads its flags.
//
// The entropic schedule looks each feature of each run up in its list of rare
// features, which holds every feature seen fewer than 256 times: with 100,000
// features that lookup takes most of a run. It stays off unless the command
// line sets -entropic.
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-entropic=", 10) == 0)
            return 0;
    static char entropicOff[] = "-entropic=0";
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    args.push_back(entropicOff);
    args.push_back(nullptr);
    *argv = args.data();
    *argc += 1;
    return 0;
}
