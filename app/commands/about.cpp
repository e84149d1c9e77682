// The About box and the update link.
#include "commands/about.h"

#include <cstdio>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/registry.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "frame/shellpolicy.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Fills the About box from string resources and registry values, and chooses what the update
// command opens. The owner lines and the update address both come through EditionValue, which
// turns a missing value into an empty string. An update address without "://" opens as a help
// page, while one with it gets a query and goes to the shell.
constexpr std::uint32_t kAboutEvents = 294947;
constexpr const char* kBuildLabel = "Release Build 23";
constexpr const char* kUpdateVersion = "7.8.0.0023";
constexpr const char* kUnknown = "_Unknown";
enum : int { kIdNotice = 5, kIdSupport = 6, kIdVersion = 7, kIdOwner = 10, kIdOrganization = 20 };

// A value of the edition's settings key; "" when missing.
std::string EditionValue(const char* name) {
    char key[96];
    std::snprintf(key, sizeof key, "%s\\%d", "Software\\Orvane\\Orvane\\Glasswing", 780);
    // The marker goes in with the request and is compared after the read, so a stored text equal
    // to the marker also comes back as "".
    PrepareRegistryRead(kRegRootLocalMachine, key, kUnknown, 0, name, kRegReadText);
    char value[512] = {};
    ReadRegistryValue(value, sizeof value);
    std::string text = value;
    return text == kUnknown ? std::string() : text;
}

// The support button opens its topic and leaves the box standing; a control event with another id,
// such as OK with id 1, closes it.
std::int32_t AboutHandler(PwlWindow* w, PwlEvent* e) {
    if (e->kind == kPwlEvControl) {
        if (e->control.id == kIdSupport)
            ShowHelpTopic(1, 0);
        else
            pwl_win_destroy(w);
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    }
    return 1;
}

}  // namespace

const char* VersionText() {
    static char text[64];
    // The static buffer is filled on the first call and shared by later ones, so callers must not
    // free or change it. A text that came out empty is built again next time.
    if (!text[0]) {
        char number[16];
        std::snprintf(number, sizeof number, "%d.%d", 7, 8);
        std::string format = LoadResString(kStrVersionFormat);
        // The number "7.8" replaces the first %s as plain text, so a resource without %s is kept
        // unchanged.
        std::size_t at = format.find("%s");
        if (at != std::string::npos) format.replace(at, 2, number);
        StrCopyBounded(text, format.c_str(), sizeof text);
    }
    return text;
}

AboutTexts AboutTextsGet() {
    AboutTexts t;
    t.notice = std::string(LoadResString(kStrAboutNotice1)) + LoadResString(kStrAboutNotice2) +
               LoadResString(kStrAboutNotice3);
    t.version = std::string(LoadResString(kStrFrameTitle)) + " " + VersionText() + "\n" + kBuildLabel + "\n" +
                LoadResString(kStrAboutCopyright);
    t.owner = EditionValue("RegisteredOwner");
    t.organization = EditionValue("RegisteredOrganization");
    return t;
}

Flag16 AboutCommand() {
    AboutTexts t = AboutTextsGet();
    std::string title = LoadResString(kStrAboutTitle);
    std::string ok = "OK";
    std::string support = LoadResString(kStrAboutSupport);
    // The definitions are made from c_str() pointers, so the strings above have to stay alive
    // until the dialog call returns.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 196, 300, title.c_str(), 0),
        DialogDef(kPwlCtlText, 8, 8, 40, 252, t.version.c_str(), kIdVersion),
        DialogDef(kPwlCtlText, 46, 8, 96, 252, t.notice.c_str(), kIdNotice),
        DialogDef(kPwlCtlText, 102, 8, 112, 252, t.owner.c_str(), kIdOwner),
        DialogDef(kPwlCtlText, 114, 8, 124, 252, t.organization.c_str(), kIdOrganization),
        DialogDef(kPwlCtlPushButton, 134, 134, 148, 190, support.c_str(), kIdSupport),
        DialogDef(kPwlCtlPushButton, 134, 196, 148, 252, ok.c_str(), 1, kPwlCtlDefault),
        PwlControlDef{},
    };
    return RunModelessDialog(defs, kAboutEvents, AboutHandler, 0) ? 1 : 0;
}

std::string UpdateLinkAddress() {
    std::string address = EditionValue("UpdateURL");
    if (address.empty()) address = LoadResString(kStrUpdateAddress);
    if (address.empty()) return "";
    // The cut comes before the query is added, so the finished address can exceed 255 characters.
    if (address.size() > 255) address.resize(255);
    // A page of the help (the resource library's own) says how this copy is updated.
    if (address.find("://") == std::string::npos) return address;
    return address + "/?action=UPDATE" + "&Version=" + kUpdateVersion;
}

Flag16 UpdateLinkCommand() {
    std::string address = UpdateLinkAddress();
    if (address.empty()) {
        ReportError(kSevNotice, kMsgNoUpdateAddress);
        return 0;
    }
    if (address.find("://") == std::string::npos) return HelpOpenPage(address.c_str());
    // A result of 33 or more counts as opened; 32 or less gives 0.
    return ShellOpenFile(address.c_str()) > 32 ? 1 : 0;
}
