/*
 * Registers the program as an automation server for the user, or removes that registration.
 * Switching on describes the running executable to the embedding layer and then lets the map
 * server beside it register itself; the first failure is printed and becomes exit status 1.
 */
#include "interchange/autoreg.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "interchange/autobus.h"
#include "platform/embed/embedreg.h"

namespace {

const char* const kRuntimeProgId = "Orvane.Runtime.780";
const char* const kRuntimeClassId = "{6A5287B8-7C5F-4944-8413-C229309D3216}";
const char* const kMapProgId = "Orvane.Map";

// Joins the tail to the program id: "\\CLSID" gives Orvane.Runtime.780\CLSID.
std::string RuntimeKey(const char* tail) {
    std::string key = kRuntimeProgId;
    key += tail;
    return key;
}

std::string ProgramFile() {
    char path[4096] = {};
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// Runs the map server beside the program with "-regserver"; its status.
int RegisterMapServer(const std::string& server) {
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        execl(server.c_str(), server.c_str(), "-regserver", static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit keeps the child from running the parent's exit
        // handlers or flushing its copied output buffers.
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    // A child ended by a signal has no exit status and counts as failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int RegisterAutomationServer(int on) {
    if (!on) {
        // Both classes are removed here without starting the map server, and the results do not
        // affect the status.
        EmbedUnregisterClass(kRuntimeProgId);
        EmbedUnregisterClass(kMapProgId);
        return 0;
    }
    const std::string program = ProgramFile();
    std::string clsid = "CLSID\\";
    clsid += kRuntimeClassId;
    const std::map<std::string, std::string> keys = {
        {kRuntimeProgId, "Orvane Application"},
        {RuntimeKey("\\CLSID"), kRuntimeClassId},
        {clsid, "Orvane Application"},
        {clsid + "\\ProgID", kRuntimeProgId},
        {clsid + "\\LocalServer32", program + " /Automation"},
    };
    std::string why;
    if (!EmbedRegisterClass(kRuntimeProgId, "Orvane", program + " -Automation", kAutoBusName, keys, {},
                            &why)) {
        std::fprintf(stderr, "orvanepro: %s\n", why.c_str());
        return 1;
    }
    // Keeps the folder with its slash: /opt/orvane/prog gives /opt/orvane/geoframe.drv. A map
    // server that is absent or not executable is skipped without an error.
    const std::string server = program.substr(0, program.rfind('/') + 1) + "geoframe.drv";
    if (access(server.c_str(), X_OK) == 0 && RegisterMapServer(server) != 0) {
        std::fprintf(stderr, "orvanepro: %s -regserver failed\n", server.c_str());
        return 1;
    }
    return 0;
}
