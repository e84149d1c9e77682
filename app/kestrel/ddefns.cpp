// DDEInitiate and DDERequest$: a program opens a conversation with a DDE
// server and asks it for an item's value.
#include <cstdio>
#include <string>

#include "core/apprec.h"
#include "core/errors.h"
#include "core/memory.h"
#include "kestrel/dde.h"
#include "kestrel_lib/fnargs.h"
#include "res/msgids.h"
#include "values/value.h"

namespace {

// The conversations of a program are kept under its file's path.
const char* ConversationOwner() {
    // With no running program, or one whose path is empty, the conversation is filed under the
    // interpreter's name, so DdeClientConnect gets a usable owner either way.
    AppRec* app = RunningApp();
    return app && app->programPath[0] ? app->programPath : kDdeInterpretName;
}

std::string ChannelText(std::int32_t channel) {
    char text[16];
    // The longest 32-bit value, -2147483648, takes 11 characters and a terminator, so 16 bytes are
    // enough.
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(channel));
    return text;
}

Flag16 BiDdeInitiate(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    const char* service = nullptr;
    const char* topic = nullptr;
    if (!FnArgText(call, 1, &service) || !FnArgText(call, 2, &topic)) return 0;
    // Empty texts mean the program's own service and its System topic.
    std::string s = *service ? service : kDdeServiceName;
    std::string t = *topic ? topic : "SYSTEM";
    std::int32_t channel = DdeClientConnect(ConversationOwner(), s.c_str(), t.c_str());
    if (!channel) {
        // The message names what was really tried, after the defaults are filled in: two empty
        // arguments are reported as "Orvane (SYSTEM)".
        std::string where = s + " (" + t + ")";
        ReportError(kSevError, kMsgDdeInitiateFailed, where.c_str(), DdeLastFailure());
        return 0;
    }
    return FnSetInt(call.Result(), channel);
}

Flag16 BiDdeRequest(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    std::int32_t channel = 0;
    if (!FnArgInt(call, 1, &channel)) return 0;
    const ValueCell* cell = call.Arg(2);
    const char* item = nullptr;
    // The item must already be a text; a number is turned down here and not converted, unlike the
    // channel, which goes through FnArgInt.
    if (!ValueIsStringFamily(cell->type) || !ValueStringPtr(cell, &item) || !item) return FnBadArg(call, 0);
    std::string name = ChannelText(channel);
    // Testing the handle first lets an unknown channel be reported differently from a server that
    // gave no answer.
    if (!DdeConvKnown(channel)) {
        ReportError(kSevError, kMsgDdeNoConversation, name.c_str());
        return 0;
    }
    MemHandle answer = DdeClientRequest(channel, item);
    if (!answer) {
        ReportError(kSevError, kMsgDdeNoAnswer, name.c_str(), DdeLastFailure());
        return 0;
    }
    // The pointer leads into the locked block, so the text is copied before the block is unlocked
    // and freed. The copy ends at the first null character.
    std::string text = static_cast<const char*>(LockHandle(answer));
    UnlockHandle(answer);
    FreeHandle(&answer);
    return FnSetText(call.Result(), text.c_str());
}

}  // namespace

void DdeFunctionsInstall(int on) {
    BuiltinInstall("DDEInitiate", on ? BiDdeInitiate : nullptr);
    BuiltinInstall("DDERequest$", on ? BiDdeRequest : nullptr);
}
