// The program entry and the start-up record of the window layer.
#include "frame/appmain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/platform.h"
#include "core/restext.h"
#include "core/secutil.h"
#include "core/strings.h"
#include "frame/appinit.h"
#include "frame/dispatch.h"
#include "frame/framehook.h"
#include "frame/hooks.h"
#include "frame/placement.h"
#include "frame/popupmenu.h"
#include "frame/startup.h"
#include "frame/winhelpers.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// The call-through entries: the layer passes the program's routine first.
int32_t Call1(void* f, intptr_t a) {
    return reinterpret_cast<int32_t (*)(intptr_t)>(f)(a);
}
int32_t CallDispatch(void* f, intptr_t a, intptr_t b) {
    return reinterpret_cast<int32_t (*)(PwlWindow*, PwlEvent*)>(f)(reinterpret_cast<PwlWindow*>(a),
                                                                   reinterpret_cast<PwlEvent*>(b));
}
int32_t Call2(void* f, intptr_t a, intptr_t b) {
    return reinterpret_cast<int32_t (*)(intptr_t, intptr_t)>(f)(a, b);
}
int32_t Call4(void* f, intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
    return reinterpret_cast<int32_t (*)(intptr_t, intptr_t, intptr_t, intptr_t)>(f)(a, b, c, d);
}
int32_t Call5(void* f, intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e) {
    return reinterpret_cast<int32_t (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t)>(f)(a, b, c, d, e);
}
int32_t Call8(void* f, intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t g, intptr_t h,
              intptr_t i) {
    using Fn = int32_t (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
    return reinterpret_cast<Fn>(f)(a, b, c, d, e, g, h, i);
}
int32_t Call12(void* f, void* p1, void* p2, void* p3, void* p4, void* p5, void* p6, void* p7, void* p8,
               void* p9, void* p10, void* p11, void* p12) {
    using Fn =
        int32_t (*)(void*, void*, void*, void*, void*, void*, void*, void*, void*, void*, void*, void*);
    return reinterpret_cast<Fn>(f)(p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12);
}

// The program's one allocator; a size of 0 is taken as 1.
void* Alloc(size_t size) {
    return std::malloc(size ? size : 1);
}
void* Realloc(void* block, size_t size) {
    return std::realloc(block, size ? size : 1);
}
void Free(void* block) {
    std::free(block);
}

void LayerError(int32_t code) {
    // The layer goes on after a reported code; only its fatal path ends the run.
    (void)code;
}

// The layer hands its calling word: the attribute's value, then the class name.
struct ClassifierCall {
    PwlAttrValue data;
    const char* cls;
};

int32_t ClassifierEntry(intptr_t word) {
    const auto* call = reinterpret_cast<const ClassifierCall*>(word);
    return call ? CustomControlClassify(call->cls) : -1;
}

PwlStartupRecord gStartupRecord{};
std::string gCommandLine;
PwlAppConfig gConfig{};
bool gLayerBegun = false;

bool HasDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && (std::strcmp(platform, "offscreen") == 0 || std::strcmp(platform, "minimal") == 0))
        return false;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && x[0]) || (wayland && wayland[0]);
}

bool IsSwitchWord(const std::string& w) {
    return !w.empty() && (w[0] == '-' || w[0] == '/') &&
           (StrEqualNoCase(w.c_str() + 1, "nosplash") || StrEqualNoCase(w.c_str() + 1, "noexec") ||
            StrEqualNoCase(w.c_str() + 1, "server") || StrEqualNoCase(w.c_str() + 1, "Automation") ||
            StrEqualNoCase(w.c_str() + 1, "Embedding") || StrEqualNoCase(w.c_str() + 1, "RegServer") ||
            StrEqualNoCase(w.c_str() + 1, "UnregServer") || StrEqualNoCase(w.c_str() + 1, "HelpDiag"));
}

}  // namespace

int SplitCommandLine(const char* commandLine, const char* modulePath, std::vector<std::string>* out) {
    if (out) {
        out->clear();
        out->push_back(modulePath ? std::string(modulePath).substr(0, 260) : std::string());
    }
    int count = 1;
    const char* p = commandLine ? commandLine : "";
    while (*p) {
        while (*p == ' ') ++p;
        if (!*p) break;
        std::string word;
        bool quoted = false;
        while (*p && (quoted || *p != ' ')) {
            if (*p == '"') quoted = !quoted;
            if (word.size() < kMaxWordLength) word += *p;
            ++p;
        }
        if (word.empty()) continue;
        // The array keeps the module path and 99 words; the rest are counted and dropped.
        if (out && static_cast<int>(out->size()) < kMaxCommandWords) out->push_back(word);
        ++count;
    }
    return count;
}

std::string JoinCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        std::string w = argv[i];
        if (w.find(' ') != std::string::npos && w.find('"') == std::string::npos)
            line += '"' + w + '"';
        else
            line += w;
    }
    return line;
}

void ParseCommandLineSwitches(int argc, char** argv) {
    FrameModes* m = FrameModesGet();
    m->words.clear();
    for (int i = 1; i < argc; ++i) {
        std::string w = argv[i];
        m->words.push_back(w);
        if (w.empty() || (w[0] != '-' && w[0] != '/')) continue;
        const char* s = w.c_str() + 1;
        if (StrEqualNoCase(s, "nosplash")) m->splash = 0;
        if (StrEqualNoCase(s, "noexec")) m->noExec = 1;
        if (StrEqualNoCase(s, "server")) {
            m->server = 1;
            m->splash = 0;
        }
        if (StrEqualNoCase(s, "Automation") || StrEqualNoCase(s, "Embedding")) {
            m->automation = 1;
            m->server = 1;
            m->splash = 0;
        }
        if (StrEqualNoCase(s, "RegServer")) {
            m->registration = 1;
            m->registerLast = 1;
        }
        if (StrEqualNoCase(s, "UnregServer")) {
            m->registration = 1;
            m->registerLast = 0;
        }
        if (StrEqualNoCase(s, "HelpDiag")) m->helpDiag = 1;
    }
}

Flag16 FrameWantsWindows() {
    // Under a display every file named opens in the frame; -server and a run
    // without a display run them headless.
    FrameModes* m = FrameModesGet();
    return m->server || m->automation || !HasDisplay() ? 0 : 1;
}

void FrameFillStartupRecord(PwlStartupRecord* r, const char* commandLine, int argumentCount) {
    *r = PwlStartupRecord{};
    r->version_block = &kPwlVersion;
    r->command_line = commandLine;
    r->show_state = 1;
    r->argument_count = argumentCount;
    r->call_dispatch = &CallDispatch;
    r->heap_free_fn = &Free;
    r->heap_alloc_fn = &Alloc;
    r->heap_realloc_fn = &Realloc;
    r->mem_free_fn = &Free;
    r->mem_alloc_fn = &Alloc;
    r->mem_realloc_fn = &Realloc;
    r->call_native_hook = &Call5;
    r->call_key_hook = &Call5;
    r->call_print_proc = &Call1;
    r->call_print_start_hook = &Call1;
    r->call4 = &Call4;
    r->error_callback = &LayerError;
    r->call_loop_hook = &Call2;
    r->call_class_hook = &Call1;
    r->call_file_dialog_hook = &Call1;
    r->call_create_hook = &Call12;
    r->call_control_classifier = &Call1;
    r->call8 = &Call8;
    r->resource_module = ResTextLibrary();
}

Flag16 FrameLayerBegin(const char* commandLine, int argumentCount) {
    gCommandLine = commandLine ? commandLine : "";
    FrameFillStartupRecord(&gStartupRecord, gCommandLine.c_str(), argumentCount);
    if (!pwlwi_Begin(&gStartupRecord)) return 0;
    gLayerBegun = true;
    if (!pwl_app_init(&gStartupRecord)) {
        FrameLayerEnd();
        return 0;
    }
    return 1;
}

void FrameLayerEnd() {
    if (!gLayerBegun) return;
    gLayerBegun = false;
    pwlwi_End();
}

void SetWindowLayerAttributes() {
    gConfig = PwlAppConfig{};
    gConfig.menu_bar = 9001;  // replaced by the menus of the program's own model at start-up
    gConfig.app_name = "Orvane";
    gConfig.short_title = "Orvane";
    gConfig.task_title = "Orvane";
    pwl_attr_set(nullptr, kPwlAttrNativeHook, reinterpret_cast<PwlAttrValue>(&FrameMessageHook));
    pwl_attr_set(nullptr, kPwlAttrMdiMode, 1);
    pwl_attr_set(nullptr, kPwlAttrClassifierHook, reinterpret_cast<PwlAttrValue>(&ClassifierEntry));
    auto flags = static_cast<uint32_t>(pwl_attr_get(nullptr, kPwlAttrTaskFlags));
    if (FrameModesGet()->server) {
        flags &= ~0x1000u;
        flags |= 0x100u | 0x10u;
    } else {
        if (!(flags & 0x100u)) flags |= 0x1000u;
        flags |= 0x10u;
    }
    // Resizable, with a close box and a minimise box, as a desktop frame is.
    flags |= kPwlWinResizable | kPwlWinCloseBox | kPwlWinIconizable;
    pwl_attr_set(nullptr, kPwlAttrTaskFlags, static_cast<PwlAttrValue>(flags));
}

Flag16 FrameAppStart() {
    try {
        return pwl_app_start(nullptr, DispatchWindowEventHandler(), &gConfig);
    } catch (const PwlUnwind&) {
        // The program ended during its start (a refused command-line file).
        return 0;
    }
}

int RunApplication() {
    try {
        pwl_app_run(nullptr, DispatchWindowEventHandler(), &gConfig);
    } catch (const PwlUnwind&) {
        // The frame was destroyed: the loop has ended.
    }
    return 0;
}

void ReportLayerFatal(int32_t code) {
    // The text is a numeric format of the resource library: the code goes in by hand.
    char number[16];
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(code));
    std::string text = LoadResString(kMsgLayerFatal);
    std::size_t at = text.find("%u");
    if (at != std::string::npos) text.replace(at, 2, number);
    ShowFatalError("^0", text.c_str());
}

int CustomControlClassify(const char* className) {
    if (!className) return -1;
    if (StrEqualNoCase(className, "OVBitmapCtl")) return 0;
    if (WinIsPopupMenuClass(className)) return 1;
    return -1;
}

Flag16 CommandLineFromOs(int argc, char** argv, std::vector<std::string>* words) {
    // File names arrive in the system's UTF-8; program text is in the system
    // character set, so each is converted once here. A name the set cannot
    // hold is refused rather than left to fail as a missing file.
    words->assign(1, argc > 0 && argv[0] ? argv[0] : "");
    Flag16 all = 1;
    for (int i = 1; i < argc; ++i) {
        std::string w = argv[i] ? argv[i] : "";
        char converted[kPathSize];
        if (IsSwitchWord(w)) {
            words->push_back(w);
        } else if (PathFromOsExact(w.c_str(), converted, sizeof converted)) {
            words->emplace_back(converted);
        } else {
            ReportError(kSevError, kMsgFileNameNotInCharset, w.c_str());
            all = 0;
        }
    }
    return all;
}

int FrameProgramMain(int argc, char** argv, const ProgramParts* parts) {
    FrameWiringCheckArm();
    char why[512];
    {
        // The start looks for its support files in the same few folders:
        // each is listed once for the names not found as spelled.
        PathListingScope listings;
        if (!RuntimeStart(why, sizeof why)) {
            // Without the resource library there is no text to show but our own.
            std::fprintf(stderr, "orvanepro: %s\n", LoadResString(kMsgResourcesMissing));
            std::fprintf(stderr, "orvanepro: %s\n", why);
            return 1;
        }
        if (parts && parts->start) parts->start();
    }
    FrameModesReset();
    std::vector<std::string> words;
    const bool refused = !CommandLineFromOs(argc, argv, &words);
    if (refused) ErrFlush(1);
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    argc = static_cast<int>(words.size());
    argv = args.data();
    // Before anything else: whether the access helper answers the write checks of the files the run opens.
    LoadSecurityUtil(OsIsNtClass());
    ParseCommandLineSwitches(argc, argv);
    FrameModes* modes = FrameModesGet();
    int status = 0;
    if (modes->registration) {
        if (parts && parts->registerServers) {
            status = parts->registerServers(modes->registerLast ? 1 : 0);
        } else {
            ReportError(kSevError, kMsgNoRegistration, modes->registerLast ? "-RegServer" : "-UnregServer");
            ErrFlush(1);
        }
    } else if (modes->automation && HasDisplay()) {
        // The client may show the frame (the Visible property): the service
        // runs beside the windows of a frame that starts hidden.
        modes->automationWindows = 1;
        std::string line = JoinCommandLine(argc, argv);
        if (FrameLayerBegin(line.c_str(), argc)) {
            SetWindowLayerAttributes();
            FrameChooseFirstPlacement();
            if (FrameAppStart()) {
                status = FrameRunServing(parts ? parts->serveAutomation : nullptr);
                try {
                    if (FrameTaskWindow()) FrameAppExit(0);
                } catch (const PwlUnwind&) {
                    // The frame closed: the loop it ran has ended.
                }
            } else {
                status = 1;
            }
            FrameLayerEnd();
        } else {
            status = 1;
        }
    } else if (modes->automation) {
        status = FrameRunServing(parts ? parts->serveAutomation : nullptr);
    } else if (FrameWantsWindows()) {
        std::string line = JoinCommandLine(argc, argv);
        if (FrameLayerBegin(line.c_str(), argc)) {
            SetWindowLayerAttributes();
            FrameChooseFirstPlacement();
            RunApplication();
            FrameLayerEnd();
        } else {
            status = 1;
        }
    } else {
        std::vector<std::string> files;
        for (const std::string& w : modes->words)
            if (!IsSwitchWord(w)) files.push_back(w);
        if (refused) status = 1;
        if (files.empty() && !modes->server) {
            if (!refused) {
                std::printf("Orvane 7.8, resource library %s\n", ResLibraryVersion());
                std::printf("usage: orvanepro FILE...\n");
            }
        } else if (int run = FrameRunWithoutWindows(files)) {
            status = run;
        }
    }
    if (parts && parts->stop) parts->stop();
    RuntimeStop();
    UnloadSecurityUtil();
    return status;
}
