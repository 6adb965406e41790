/*
 * Runs HTTP requests on one libcurl multi handle, driven by a single worker. Send wraps the
 * request in a Transfer and posts a job; Begin sets up the easy handle and hands the Transfer to
 * active_; Step moves data and passes ended transfers to Finish, which completes their operations.
 * active_ and the transfers in it are the worker's while it runs, so they take no lock here, and
 * the destructor touches them only after stopping it.
 */
#include "platform/net/CurlHttpClient.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

namespace lumi::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Upper bound of one idle wait; wake-ups and curl's own timers end it sooner.
constexpr int kPollMs = 1000;

CURLM* NewMultiHandle() {
    // libcurl's global set-up must come before its other calls. If it throws, the flag stays unset
    // and the next client tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("libcurl could not be initialised");
    });
    CURLM* multi = curl_multi_init();
    if (!multi) throw std::runtime_error("libcurl multi handle could not be created");
    return multi;
}

}  // namespace

// Owns what libcurl points into during a transfer: the request body, the header list, the error
// buffer and the object itself as write target. It must therefore keep its address, which is why
// it cannot be copied and is passed around by unique_ptr.
struct CurlHttpClient::Transfer {
    Transfer(HttpRequest r, engine::AsyncOperation<HttpResponse> op)
        : request(std::move(r)), operation(std::move(op)), started(Clock::now()) {}
    // The easy handle must have left the multi handle by now; Finish and AbortActive see to that.
    ~Transfer() {
        if (headers) curl_slist_free_all(headers);
        if (easy) curl_easy_cleanup(easy);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    void Complete() {
        response.elapsedMs =
            static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
        // Moves the response out, so it must be filled in completely before this call.
        operation.Complete(std::move(response));
    }

    // Ends a transfer that will not run to its end because the client is going.
    void Abort() {
        response.ok = false;
        response.curlCode = -1;
        response.error = "HTTP client shut down before the transfer ended";
        try {
            Complete();
        } catch (...) {
            // The result is dropped; nothing is waiting that could take it.
        }
    }

    static size_t Write(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        std::string& body = self->response.body;
        // The min keeps the unsigned subtraction from wrapping. With a bound of 100 and 90 bytes
        // stored, a chunk of 10 still fits, while one of 16 adds 10 and stops the transfer.
        const size_t room = self->request.maxResponseBytes - std::min(body.size(), self->request.maxResponseBytes);
        if (bytes > room) {
            body.append(data, room);
            // Tells Finish that the write error to come is expected.
            self->response.truncated = true;
            return 0;  // anything but `bytes` makes libcurl abort the transfer
        }
        body.append(data, bytes);
        return bytes;
    }

    HttpRequest request;
    engine::AsyncOperation<HttpResponse> operation;
    HttpResponse response;
    Clock::time_point started;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

CurlHttpClient::CurlHttpClient(std::weak_ptr<engine::MainThreadQueue> mainThread)
    : mainThread_(std::move(mainThread)),
      multi_(NewMultiHandle()),
      worker_(engine::SerialWorker::Idle{[this] { Step(); }, [this] { curl_multi_wakeup(multi_); }}) {}

CurlHttpClient::~CurlHttpClient() {
    // Stopping the worker first leaves active_ to this thread. The multi handle goes last, because
    // AbortActive still takes easy handles out of it.
    worker_.Stop();
    // The running transfers are ended first, then those that were never begun.
    AbortActive();
    worker_.DropQueued();
    curl_multi_cleanup(multi_);
}

engine::AsyncOperation<HttpResponse> CurlHttpClient::Send(HttpRequest request) {
    Validate(request);
    engine::AsyncOperation<HttpResponse> operation(mainThread_);
    // Shared, because a job is copyable; whoever runs first takes the transfer.
    auto slot = std::make_shared<std::unique_ptr<Transfer>>(std::make_unique<Transfer>(std::move(request), operation));
    auto abort = [slot] {
        // Moving the pointer out leaves the slot null, so the abort does nothing once Begin has
        // taken the transfer.
        if (auto transfer = std::move(*slot)) transfer->Abort();
    };
    // A job that is not accepted is aborted here, so the caller's operation still ends.
    if (!worker_.Post([this, slot] { Begin(std::move(*slot)); }, abort)) abort();
    return operation;
}

// One round of the network thread once the new transfers are begun: move data, finish what
// ended, then sleep until a socket, a curl timer or a wake-up needs it.
void CurlHttpClient::Step() {
    int running = 0;
    curl_multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        // The message is not used after Finish, because removing the easy handle from the multi
        // handle invalidates it.
        if (message->msg == CURLMSG_DONE) Finish(message->easy_handle, message->data.result);
    }
    // Unlike curl_multi_wait, this sleeps even with no sockets open, so an idle worker does not
    // spin, and curl_multi_wakeup can end it early.
    curl_multi_poll(multi_, nullptr, 0, kPollMs, nullptr);
}

void CurlHttpClient::Begin(std::unique_ptr<Transfer> transfer) {
    try {
        Transfer& t = *transfer;
        t.easy = curl_easy_init();
        if (!t.easy) throw std::runtime_error("libcurl easy handle could not be created");
        CURL* e = t.easy;
        const HttpRequest& r = t.request;
        CURLcode set = CURLE_OK;
        // Keeps the first failure, so one check after all the options is enough.
        auto opt = [&set](CURLcode code) {
            if (set == CURLE_OK) set = code;
        };
        opt(curl_easy_setopt(e, CURLOPT_URL, r.url.c_str()));
        // Keeps libcurl from using signals for timeouts, which do not suit a threaded program.
        opt(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
        opt(curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, r.timeoutMs));
        opt(curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, r.timeoutMs));
        opt(curl_easy_setopt(e, CURLOPT_TCP_NODELAY, 1L));
        opt(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"));
        opt(curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
        // A redirect is not followed; its 3xx status goes to the caller.
        opt(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L));
        opt(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::Write));
        opt(curl_easy_setopt(e, CURLOPT_WRITEDATA, &t));
        opt(curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer));
        opt(curl_easy_setopt(e, CURLOPT_PRIVATE, &t));

        std::vector<std::string> lines;
        switch (r.method) {
            case HttpMethod::Get:
                opt(curl_easy_setopt(e, CURLOPT_HTTPGET, 1L));
                break;
            case HttpMethod::Head:
                opt(curl_easy_setopt(e, CURLOPT_NOBODY, 1L));
                break;
            case HttpMethod::Post:
                opt(curl_easy_setopt(e, CURLOPT_POST, 1L));
                opt(curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size())));
                // libcurl does not copy this body, so it must stay in the Transfer until the end.
                // The explicit size allows zero bytes in it.
                opt(curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data()));
                lines.push_back("Content-Type: " + r.contentType);
                // No "Expect: 100-continue" round trip before larger bodies: it costs a
                // second against servers that do not answer it.
                lines.emplace_back("Expect:");
                break;
        }
        for (const auto& [name, value] : r.headers)
            lines.push_back(value.empty() ? name + ";" : name + ": " + value);  // "name;" sends an empty value
        for (const auto& line : lines) {
            curl_slist* grown = curl_slist_append(t.headers, line.c_str());
            // On failure the old list is still in t.headers, and the destructor frees it.
            if (!grown) throw std::bad_alloc();
            t.headers = grown;
        }
        if (t.headers) opt(curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers));

        if (set != CURLE_OK) {
            t.response.curlCode = set;
            t.response.error = curl_easy_strerror(set);
            t.Complete();
            return;
        }
        // Only the unique_ptr moves, so the pointers given to libcurl stay valid. If the multi
        // handle refuses the transfer, the entry is taken out again and the operation ends with an
        // error response.
        auto slot = active_.emplace(e, std::move(transfer)).first;
        if (CURLMcode added = curl_multi_add_handle(multi_, e); added != CURLM_OK) {
            std::unique_ptr<Transfer> refused = std::move(slot->second);
            active_.erase(slot);
            refused->response.curlCode = -1;
            refused->response.error = curl_multi_strerror(added);
            refused->Complete();
        }
    } catch (...) {
        if (transfer) transfer->operation.Fail(std::current_exception());
    }
}

void CurlHttpClient::Finish(CURL* easy, CURLcode result) {
    auto found = active_.find(easy);
    if (found == active_.end()) return;
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    active_.erase(found);
    // Has to happen before `transfer` goes out of scope and cleans up the easy handle.
    curl_multi_remove_handle(multi_, easy);
    try {
        HttpResponse& response = transfer->response;
        long status = 0;
        // The status stays 0 when no response came.
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        response.status = static_cast<int>(status);
        // Stopping at the bound is this client's choice, not a failed transfer.
        if (response.truncated && result == CURLE_WRITE_ERROR) result = CURLE_OK;
        response.curlCode = result;
        response.ok = result == CURLE_OK;
        // The buffer holds the more precise text but is empty when libcurl wrote nothing there.
        if (!response.ok)
            response.error = transfer->errorBuffer[0] ? transfer->errorBuffer : curl_easy_strerror(result);
        transfer->Complete();
    } catch (...) {
        transfer->operation.Fail(std::current_exception());
    }
}

void CurlHttpClient::AbortActive() {
    for (auto& [easy, transfer] : active_) {
        curl_multi_remove_handle(multi_, easy);
        transfer->Abort();
        // Frees the transfer but keeps its map entry, so the loop's iterator stays valid until
        // clear().
        transfer.reset();
    }
    active_.clear();
}

}  // namespace lumi::platform
