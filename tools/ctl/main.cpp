#include <cstdio>
#include <iostream>

#include "CtlCommon.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    CtlIo io;
    const int status = RunCtl(args, io);
    std::cout << io.Out << std::flush;
    std::cerr << io.Err << std::flush;
    return status;
}
