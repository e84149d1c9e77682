// HTTP over libcurl's multi interface: one easy handle a request, driven by
// this layer's own loop so that the time-outs, the wait call-back and the
// reading of the answer in blocks stay in the caller's hands.
#include "platform/http/http.h"

#include <curl/curl.h>
#include <strings.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

// Sends GET and POST requests through libcurl and lets the caller pull the answer in blocks.
// HttpOpenUrl and HttpPost prepare an HttpAnswer with Start, and Begin then drives it until body
// bytes are waiting or the transfer ends. HttpAnswerRead hands those bytes out and drives further
// when none are left. During Drive, libcurl's call-backs fill in the status, headers and bytes,
// and Check applies the time-outs and the wait call-back. A session's settings are taken over in
// Start, so changing or closing it later leaves a running answer alone. The wait call-back and
// libcurl's global state are shared by the whole process.
struct HttpSession {
    std::string agent;
    std::int32_t connectMs = -1, sendMs = -1, receiveMs = -1;
    std::int64_t answerLimit = 0;
    std::vector<std::string> unverified;
};

// One request, from Start to HttpAnswerClose. libcurl holds pointers to the object, its error text
// and its body, so it must not be moved or copied while in use.
struct HttpAnswer {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string body;  // a POST's body, kept while it is sent
    std::string pending;
    // Bytes of pending already handed out. The unread part runs from here to the end, so equal
    // sizes mean that nothing is waiting.
    std::size_t taken = 0;
    bool paused = false;
    bool finished = false;
    bool cancelled = false;
    bool timedOut = false;
    bool tooLarge = false;
    CURLcode result = CURLE_OK;
    char errorText[CURL_ERROR_SIZE] = {};
    // The headers of the response being read: a new status line starts them again.
    std::vector<std::pair<std::string, std::string>> headers;
    int status = 0;
    std::string statusText;
    // The address asked for, until Begin replaces it with the one reached after redirects.
    std::string url;
    std::int32_t sendMs = -1, receiveMs = -1;
    std::int64_t answerLimit = 0, received = 0;
    // True from the start for a request without a body, so its receive time-out counts from the
    // connection.
    bool uploadDone = true;
    // When the connection stood and when the sending ended (zero while not yet).
    std::chrono::steady_clock::time_point connectedAt, sentAt;
    std::chrono::steady_clock::time_point lastCheck;
    // The wait call-back of this request's begin, which its end is told to.
    HttpWaitFn wait = nullptr;
};

namespace {

// Tested before a block is added, so the unread bytes can pass this by up to one block.
constexpr std::size_t kHttpPendingLimit = 256 * 1024;
constexpr long kHttpMaxRedirects = 5;
constexpr int kHttpPollMs = 100;

HttpWaitFn gHttpWait = nullptr;
std::once_flag gHttpInitOnce;
bool gHttpReady = false;

// The set-up runs once in a process. After HttpShutdown the flag stays false, so later sessions
// and requests are refused.
bool HttpGlobalInit() {
    std::call_once(gHttpInitOnce, [] { gHttpReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return gHttpReady;
}

std::string Lower(std::string s) {
    // The cast matters: tolower is undefined for the negative values a plain char can have.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return s.substr(b, e - b);
}

bool OverLimit(const HttpAnswer* a, std::int64_t bytes) {
    // A limit of 0 means none, and an answer of exactly the limit still passes.
    return a->answerLimit > 0 && bytes > a->answerLimit;
}

// Called by libcurl for each header line. The data has no closing zero, hence the copy, and
// returning anything but n ends the transfer.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* a = static_cast<HttpAnswer*>(user);
    const std::size_t n = size * count;
    std::string line(data, n);
    if (line.compare(0, 5, "HTTP/") == 0) {
        a->headers.clear();
        const std::size_t blank = line.find(' ');
        // "HTTP/1.1 404 Not Found" gives status 404 and the text "Not Found". A line with no words
        // after the number leaves the text empty.
        a->status = blank == std::string::npos ? 0 : std::atoi(line.c_str() + blank + 1);
        const std::size_t words = blank == std::string::npos ? std::string::npos : line.find(' ', blank + 1);
        a->statusText = words == std::string::npos ? "" : Trim(line.substr(words + 1));
        return n;
    }
    const std::size_t colon = line.find(':');
    // The blank line that closes the headers has no colon and ends here.
    if (colon == std::string::npos) return n;
    a->headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    // An answer that says it is longer than the limit is refused before its first byte.
    if (strcasecmp(a->headers.back().first.c_str(), "Content-Length") == 0 &&
        OverLimit(a, std::strtoll(a->headers.back().second.c_str(), nullptr, 10))) {
        a->tooLarge = true;
        return 0;
    }
    return n;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* a = static_cast<HttpAnswer*>(user);
    const std::size_t n = size * count;
    // The reader has not taken what came before: the transfer waits for it.
    if (a->pending.size() - a->taken > kHttpPendingLimit) {
        a->paused = true;
        // libcurl keeps the refused block and offers it again once HttpAnswerRead resumes the
        // transfer, so it is neither stored nor counted here.
        return CURL_WRITEFUNC_PAUSE;
    }
    // An answer that never ends stops at the limit.
    if (OverLimit(a, a->received + static_cast<std::int64_t>(n))) {
        a->tooLarge = true;
        return 0;
    }
    // The buffer is emptied only when all of it has been read, which reuses its memory without
    // moving unread bytes.
    if (a->taken > 0 && a->taken == a->pending.size()) {
        a->pending.clear();
        a->taken = 0;
    }
    a->pending.append(data, n);
    a->received += static_cast<std::int64_t>(n);
    return n;
}

// Tells Check whether the send or the receive time-out applies. A result other than 0 would abort
// the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t upTotal, curl_off_t upNow) {
    auto* a = static_cast<HttpAnswer*>(user);
    a->uploadDone = upTotal <= 0 || upNow >= upTotal;
    return 0;
}

// An entry "tiles" matches that host on every port, "tiles:8443" on that port alone. An address
// that cannot be parsed does not match, so its certificate is checked.
bool HostUnverified(const HttpSession* s, const char* url) {
    if (s->unverified.empty()) return false;
    std::string scheme, host, object;
    int port = 0;
    if (!HttpParseUrl(url, &scheme, &host, &port, &object)) return false;
    const std::string lowHost = Lower(host), withPort = lowHost + ":" + std::to_string(port);
    for (const std::string& h : s->unverified)
        if (h == lowHost || h == withPort) return true;
    return false;
}

std::string NoProxyList() {
    // The loopback is never reached through a proxy.
    std::string list = "localhost,127.0.0.1,::1";
    // Giving libcurl a list of its own makes it ignore these variables, so their value is added by
    // hand. The first one that is not empty wins.
    for (const char* name : {"no_proxy", "NO_PROXY"})
        if (const char* v = std::getenv(name); v && *v) {
            list += ",";
            list += v;
            break;
        }
    return list;
}

// The end of a request's wait, told once to the call-back its begin was told to.
void EndWait(HttpAnswer* a) {
    HttpWaitFn wait = a->wait;
    // Cleared before the call, so a second EndWait finds nothing to tell.
    a->wait = nullptr;
    if (wait) wait(kHttpWaitEnd);
}

// The first ending wins, and later calls change nothing. The easy handle leaves the multi handle
// here but stays alive for Begin's questions about it; HttpAnswerClose relies on finished to know
// it was removed.
void FinishWith(HttpAnswer* a, CURLcode code) {
    if (a->finished) return;
    a->finished = true;
    a->result = code;
    if (a->multi && a->easy) curl_multi_remove_handle(a->multi, a->easy);
    EndWait(a);
}

bool PastLimit(std::chrono::steady_clock::time_point since, std::chrono::steady_clock::time_point now,
               std::int32_t ms) {
    // A time-out that is not set, or a clock that has not started, never runs out. With 5000 ms
    // the limit is passed from 5001 on.
    return ms > 0 && since != std::chrono::steady_clock::time_point{} &&
           std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count() > ms;
}

// The host's wait call-back and the time-outs, about every poll interval
// (not at each block: a fast answer is not slowed by the desktop's drawing).
void Check(HttpAnswer* a) {
    const auto now = std::chrono::steady_clock::now();
    if (now - a->lastCheck < std::chrono::milliseconds(kHttpPollMs)) return;
    a->lastCheck = now;
    // The call-back is remembered in the answer, so replacing the global one meanwhile still lets
    // the old one hear the end of the wait it began.
    if (gHttpWait && !a->wait) {
        a->wait = gHttpWait;
        a->wait(kHttpWaitBegin);
    }
    if (a->wait && a->wait(kHttpWaitTurn)) {
        a->cancelled = true;
        FinishWith(a, CURLE_ABORTED_BY_CALLBACK);
        return;
    }
    // Connecting has its own limit (libcurl's); then the sending may take the
    // send time-out in all, and the whole answer the receive time-out.
    if (a->connectedAt == std::chrono::steady_clock::time_point{}) {
        curl_off_t connected = 0;
        curl_easy_getinfo(a->easy, CURLINFO_CONNECT_TIME_T, &connected);
        // libcurl reports 0 until the connection stands, and until then neither clock runs.
        if (connected <= 0) return;
        a->connectedAt = now;
    }
    if (a->uploadDone && a->sentAt == std::chrono::steady_clock::time_point{}) a->sentAt = now;
    // The receive clock covers the whole answer from the end of sending, including time the caller
    // spends between reads. With 60000 ms, a slow but steady download still stops after a minute.
    if (a->uploadDone ? PastLimit(a->sentAt, now, a->receiveMs) : PastLimit(a->connectedAt, now, a->sendMs)) {
        a->timedOut = true;
        FinishWith(a, CURLE_OPERATION_TIMEDOUT);
    }
}

// One turn of the transfer: work, then wait for the sockets at most a poll's
// time; the time-outs and the wait call-back are asked between.
void Drive(HttpAnswer* a) {
    if (a->finished) return;
    int running = 0;
    CURLMcode mc = curl_multi_perform(a->multi, &running);
    if (mc != CURLM_OK) {
        std::snprintf(a->errorText, sizeof a->errorText, "%s", curl_multi_strerror(mc));
        FinishWith(a, CURLE_FAILED_INIT);
        return;
    }
    int left = 0;
    // The result is passed by value because removing the handle in FinishWith makes m invalid.
    while (CURLMsg* m = curl_multi_info_read(a->multi, &left))
        if (m->msg == CURLMSG_DONE && m->easy_handle == a->easy) FinishWith(a, m->data.result);
    if (a->finished) return;
    // What the transfer gave (after a pause it gives what it kept) is read
    // first; waiting on the socket then would stand still for nothing.
    if (a->pending.size() == a->taken) curl_multi_poll(a->multi, nullptr, 0, kHttpPollMs, nullptr);
    // Asked also while the answer flows: one that never ends is stopped too.
    Check(a);
}

// The layer's own reasons come first, since libcurl sees those endings only as an abort or a write
// error.
std::string FailureText(const HttpAnswer* a) {
    if (a->cancelled) return "The operation was cancelled by the user";
    if (a->timedOut || a->result == CURLE_OPERATION_TIMEDOUT) return "The operation timed out";
    if (a->tooLarge) {
        // Whole megabytes are shown as such: 67108864 gives "64 MB", while 1500000 gives "1500000
        // bytes".
        const std::int64_t mb = a->answerLimit >> 20;
        return "The answer is larger than an answer may be (" +
               (mb > 0 && (a->answerLimit & 0xFFFFF) == 0 ? std::to_string(mb) + " MB)"
                                                          : std::to_string(a->answerLimit) + " bytes)");
    }
    if (a->errorText[0]) return a->errorText;
    return curl_easy_strerror(a->result);
}

// Only a broken transfer counts as failed. A 404 that arrives whole does not, so callers must look
// at the status.
bool Failed(const HttpAnswer* a) {
    return a->finished && a->result != CURLE_OK;
}

// Returns a configured request that is not yet running, or null. The caller adds the method and
// passes it to Begin.
HttpAnswer* Start(HttpSession* s, const char* url, std::string* error) {
    if (error) error->clear();
    if (!s || !url || !*url) {
        if (error) *error = "No address was given";
        return nullptr;
    }
    if (!HttpGlobalInit()) {
        if (error) *error = "HTTP cannot start";
        return nullptr;
    }
    auto* a = new (std::nothrow) HttpAnswer;
    if (!a) return nullptr;
    a->multi = curl_multi_init();
    a->easy = curl_easy_init();
    if (!a->multi || !a->easy) {
        if (error) *error = "HTTP cannot start";
        // HttpAnswerClose copes with a half-built answer, so whichever handle was made is freed.
        HttpAnswerClose(a);
        return nullptr;
    }
    CURL* e = a->easy;
    curl_easy_setopt(e, CURLOPT_URL, url);
    // Keeps libcurl from using signals, which would disturb a program with several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same two schemes, so an answer cannot lead on to a local file, for
    // example.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kHttpMaxRedirects);
    curl_easy_setopt(e, CURLOPT_USERAGENT, s->agent.c_str());
    const std::string noProxy = NoProxyList();
    curl_easy_setopt(e, CURLOPT_NOPROXY, noProxy.c_str());
    const bool check = !HostUnverified(s, url);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, check ? 1L : 0L);
    // 2 demands that the certificate carries the host's name; 0 turns that test off.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, check ? 2L : 0L);
    if (s->connectMs > 0) curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s->connectMs));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, a->errorText);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, a);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, a);
    // Without this libcurl would not call OnProgress, and uploadDone would never change.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, a);
    a->sendMs = s->sendMs;
    a->receiveMs = s->receiveMs;
    a->answerLimit = s->answerLimit;
    a->url = url;
    return a;
}

// Runs the transfer until the answer's body begins or it ends.
HttpAnswer* Begin(HttpAnswer* a, std::string* error) {
    if (curl_multi_add_handle(a->multi, a->easy) != CURLM_OK) {
        if (error) *error = "HTTP cannot start";
        HttpAnswerClose(a);
        return nullptr;
    }
    while (!a->finished && a->pending.size() == a->taken) Drive(a);
    if (Failed(a)) {
        if (error) *error = FailureText(a);
        HttpAnswerClose(a);
        return nullptr;
    }
    // The text belongs to the easy handle, so it is copied.
    char* effective = nullptr;
    if (curl_easy_getinfo(a->easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        a->url = effective;
    return a;
}

}  // namespace

void HttpSetWaitCallback(HttpWaitFn wait) {
    gHttpWait = wait;
}

HttpWaitFn HttpWaitCallback() {
    return gHttpWait;
}

// Every answer must be closed before this, as libcurl's global state may not go while handles are
// in use.
void HttpShutdown() {
    if (gHttpReady) curl_global_cleanup();
    gHttpReady = false;
}

HttpSession* HttpSessionOpen(const char* agent) {
    if (!HttpGlobalInit()) return nullptr;
    auto* s = new (std::nothrow) HttpSession;
    if (s) s->agent = agent ? agent : "";
    return s;
}

void HttpSessionClose(HttpSession* session) {
    delete session;
}

bool HttpSessionSetOption(HttpSession* s, int option, std::int32_t ms) {
    if (!s) return false;
    // Zero or less keeps the earlier setting and counts as success, whatever the option.
    if (ms <= 0) return true;
    switch (option) {
        case kHttpConnectTimeout:
            s->connectMs = ms;
            return true;
        case kHttpSendTimeout:
            s->sendMs = ms;
            return true;
        case kHttpReceiveTimeout:
            s->receiveMs = ms;
            return true;
        default:
            return false;
    }
}

// -1 stands for a time-out not set, an unknown option and a null session alike.
std::int32_t HttpSessionOption(const HttpSession* s, int option) {
    if (!s) return -1;
    switch (option) {
        case kHttpConnectTimeout:
            return s->connectMs;
        case kHttpSendTimeout:
            return s->sendMs;
        case kHttpReceiveTimeout:
            return s->receiveMs;
        default:
            return -1;
    }
}

void HttpSessionSetAnswerLimit(HttpSession* s, std::int64_t bytes) {
    if (s) s->answerLimit = bytes > 0 ? bytes : 0;
}

std::int64_t HttpSessionAnswerLimit(const HttpSession* s) {
    return s ? s->answerLimit : 0;
}

// Replaces the whole list. " Tiles ; maps:8443;" becomes "tiles" and "maps:8443": parts are
// trimmed and lower-cased to suit HostUnverified, and empty ones dropped.
void HttpSessionSetUnverifiedHosts(HttpSession* s, const char* hosts) {
    if (!s) return;
    s->unverified.clear();
    std::string list = hosts ? hosts : "";
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string h = Lower(Trim(list.substr(start, end - start)));
        if (!h.empty()) s->unverified.push_back(h);
        start = end + 1;
    }
}

HttpAnswer* HttpOpenUrl(HttpSession* session, const char* url, std::string* error) {
    HttpAnswer* a = Start(session, url, error);
    if (!a) return nullptr;
    curl_easy_setopt(a->easy, CURLOPT_HTTPGET, 1L);
    return Begin(a, error);
}

// Extra headers come as lines parted by CR LF, and empty lines are skipped. The length is ignored
// when body is null.
HttpAnswer* HttpPost(HttpSession* session, const char* url, const char* headers, const char* body,
                     std::size_t length, std::string* error) {
    HttpAnswer* a = Start(session, url, error);
    if (!a) return nullptr;
    std::string lines = headers ? headers : "";
    std::size_t start = 0;
    while (start < lines.size()) {
        std::size_t end = lines.find("\r\n", start);
        if (end == std::string::npos) end = lines.size();
        std::string line = lines.substr(start, end - start);
        if (!line.empty()) a->headerList = curl_slist_append(a->headerList, line.c_str());
        start = end + 2;
    }
    a->body.assign(body ? body : "", body ? length : 0);
    // With a body to send, the send time-out applies until OnProgress sees the last byte go.
    a->uploadDone = a->body.empty();
    curl_easy_setopt(a->easy, CURLOPT_POST, 1L);
    // libcurl does not copy these bytes, so a->body must stay unchanged until the transfer ends.
    // The size is given separately, so the body may contain zero bytes.
    curl_easy_setopt(a->easy, CURLOPT_POSTFIELDS, a->body.data());
    curl_easy_setopt(a->easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(a->body.size()));
    if (a->headerList) curl_easy_setopt(a->easy, CURLOPT_HTTPHEADER, a->headerList);
    return Begin(a, error);
}

// Gives the number of bytes copied, 0 at the end and -1 on failure. It blocks until something is
// there, and bytes that came before a failure are handed out first.
long HttpAnswerRead(HttpAnswer* a, char* buffer, std::size_t size, std::string* error) {
    if (error) error->clear();
    if (!a || !buffer) return -1;
    while (a->pending.size() == a->taken && !a->finished) {
        if (a->paused) {
            // Cleared before resuming, because curl_easy_pause may call OnBody at once, and that
            // may pause again.
            a->paused = false;
            curl_easy_pause(a->easy, CURLPAUSE_CONT);
        }
        Drive(a);
    }
    const std::size_t have = a->pending.size() - a->taken;
    if (have == 0) {
        if (Failed(a)) {
            if (error) *error = FailureText(a);
            return -1;
        }
        return 0;
    }
    const std::size_t n = have < size ? have : size;
    std::memcpy(buffer, a->pending.data() + a->taken, n);
    a->taken += n;
    return static_cast<long>(n);
}

// Looks in the last response's headers and takes the first match, without regard to case. When
// none matches, out is left as it was.
bool HttpAnswerHeader(const HttpAnswer* a, const char* name, std::string* out) {
    if (!a || !name) return false;
    for (const auto& h : a->headers)
        if (strcasecmp(h.first.c_str(), name) == 0) {
            if (out) *out = h.second;
            return true;
        }
    return false;
}

int HttpAnswerStatus(const HttpAnswer* a) {
    return a ? a->status : 0;
}

// The pointer is into the answer and ends with it.
const char* HttpAnswerStatusText(const HttpAnswer* a) {
    return a ? a->statusText.c_str() : "";
}

bool HttpStatusIsSuccess(int status) {
    return status >= 200 && status <= 299;
}

const char* HttpAnswerUrl(const HttpAnswer* a) {
    return a ? a->url.c_str() : "";
}

// May be called at any point, also before the body is read to its end. The easy handle leaves the
// multi handle before either is freed, and the header list and body go last because the easy
// handle points to them.
void HttpAnswerClose(HttpAnswer* a) {
    if (!a) return;
    if (a->multi && a->easy && !a->finished) curl_multi_remove_handle(a->multi, a->easy);
    EndWait(a);
    if (a->easy) curl_easy_cleanup(a->easy);
    if (a->multi) curl_multi_cleanup(a->multi);
    if (a->headerList) curl_slist_free_all(a->headerList);
    delete a;
}

// Splits an http or https address; each out pointer may be null. On failure some of the outputs
// may already be set.
bool HttpParseUrl(const char* url, std::string* scheme, std::string* host, int* port, std::string* object) {
    if (!url) return false;
    CURLU* u = curl_url();
    if (!u) return false;
    bool ok = curl_url_set(u, CURLUPART_URL, url, 0) == CURLUE_OK;
    char* part = nullptr;
    std::string sch;
    if (ok && curl_url_get(u, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) {
        sch = Lower(part);
        curl_free(part);
    }
    ok = ok && (sch == "http" || sch == "https");
    if (ok && scheme) *scheme = sch;
    if (ok && host) {
        ok = curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK;
        if (ok) {
            *host = part;
            curl_free(part);
        }
    }
    if (ok && port) {
        // The flag makes libcurl give the scheme's usual port when the address names none, such as
        // 443 for https.
        if (curl_url_get(u, CURLUPART_PORT, &part, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            *port = std::atoi(part);
            curl_free(part);
        } else {
            *port = sch == "https" ? 443 : 80;
        }
    }
    // The path with its query, as a request line needs it. The fragment is left out:
    // "/a/b?x=1#top" gives "/a/b?x=1".
    if (ok && object) {
        std::string o;
        if (curl_url_get(u, CURLUPART_PATH, &part, 0) == CURLUE_OK) {
            o = part;
            curl_free(part);
        }
        if (curl_url_get(u, CURLUPART_QUERY, &part, 0) == CURLUE_OK) {
            o += "?";
            o += part;
            curl_free(part);
        }
        *object = o.empty() ? "/" : o;
    }
    curl_url_cleanup(u);
    return ok;
}

std::string HttpPercentEncode(const char* text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
        const unsigned char c = *p;
        // Bytes from 0x80 up pass unchanged, so UTF-8 text stays as it is, and ":" and "/" are
        // kept. "a b?" becomes "a%20b%3F", and a "%" is itself encoded, so encoding twice changes
        // the text again.
        if (c >= 0x80 || std::isalnum(c) || std::strchr("-._~:/", c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}
