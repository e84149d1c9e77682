#pragma once
// HTTP requests over libcurl, in the terms of an internet session: a session
// with its agent text and time-outs, a request opened by GET or POST whose
// answer is read as a stream of bytes, its headers and the URL it came from.
//
// Only http and https are spoken (also after a redirect, of which at most
// five are followed); TLS certificates and host names are checked, except
// for the hosts a session is told to trust unchecked. A request never
// takes longer than its time-outs: connecting has the connect time-out, the
// sending of a request the send time-out and its whole answer the receive
// time-out, so a server that drips its answer is ended like one that says
// nothing. An answer longer than the session's limit is refused. While a
// request runs, the wait call-back (when one is set) is called about every
// 100 ms, and a nonzero answer stops the request as cancelled. Texts are the
// system's bytes; URLs are sent as given.
#include <cstddef>
#include <cstdint>
#include <string>

struct HttpSession;
struct HttpAnswer;

// The time-outs of a session, numbered as the internet-session options are.
enum : int { kHttpConnectTimeout = 2, kHttpSendTimeout = 5, kHttpReceiveTimeout = 6 };

// The wait call-back's phases: a request begins to wait (once, at its first
// turn), one turn of its wait, and its end (once, after a begin: it has its
// answer whole or failed, or it is closed).
enum : int { kHttpWaitBegin = 0, kHttpWaitTurn = 1, kHttpWaitEnd = 2 };
// Called while a request runs; a nonzero answer to a turn cancels the request.
using HttpWaitFn = int (*)(int phase);
// Process-wide; null for none.
void HttpSetWaitCallback(HttpWaitFn wait);
HttpWaitFn HttpWaitCallback();
// The end of the process's use of HTTP (libcurl's global state).
void HttpShutdown();

// A new session (null when libcurl cannot start). The agent is sent as the User-Agent.
HttpSession* HttpSessionOpen(const char* agent);
void HttpSessionClose(HttpSession* session);
// A time-out in milliseconds; 0 or less leaves the option as it was.
bool HttpSessionSetOption(HttpSession* session, int option, std::int32_t milliseconds);
// The option's milliseconds, -1 while it was never set.
std::int32_t HttpSessionOption(const HttpSession* session, int option);
// Hosts ("name" or "name:port", ";" between them) whose certificates are not checked.
void HttpSessionSetUnverifiedHosts(HttpSession* session, const char* hosts);
// The most bytes an answer's body may have (0 or less: no limit); a longer
// answer fails, also one whose declared length is longer.
void HttpSessionSetAnswerLimit(HttpSession* session, std::int64_t bytes);
std::int64_t HttpSessionAnswerLimit(const HttpSession* session);

// Sends a GET: the answer once the server began it (whatever its status),
// or null with the reason in error.
HttpAnswer* HttpOpenUrl(HttpSession* session, const char* url, std::string* error);
// Sends a POST of the body with the header lines (each ending "\r\n" or the
// last not), the same way.
HttpAnswer* HttpPost(HttpSession* session, const char* url, const char* headers, const char* body,
                     std::size_t length, std::string* error);
// Up to size bytes of the answer's body: their count, 0 at its end, -1 on a
// failure (the reason in error).
long HttpAnswerRead(HttpAnswer* answer, char* buffer, std::size_t size, std::string* error);
// A header of the answer (the last response's, after redirects); false when it has none.
bool HttpAnswerHeader(const HttpAnswer* answer, const char* name, std::string* out);
// The status of the last response (after redirects) and the words after its number.
int HttpAnswerStatus(const HttpAnswer* answer);
const char* HttpAnswerStatusText(const HttpAnswer* answer);
// Whether the status is one of success (2xx).
bool HttpStatusIsSuccess(int status);
// The URL the answer came from (after redirects).
const char* HttpAnswerUrl(const HttpAnswer* answer);
void HttpAnswerClose(HttpAnswer* answer);

// Splits a URL into its scheme, host, port and the rest (path and query);
// false for a URL that is not http or https.
bool HttpParseUrl(const char* url, std::string* scheme, std::string* host, int* port, std::string* object);
// A text made safe as one value of a URL's query: every character of plain
// ASCII but the letters, the digits and "-._~:/" becomes "%" and two
// upper-case hexadecimal digits, so that no "&", "=", "#", "," or blank of the
// text can end the value. Bytes with the high bit set stay: they are turned
// into UTF-8 and encoded when the URL is sent.
std::string HttpPercentEncode(const char* text);
