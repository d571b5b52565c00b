#include "host/live/web_server.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <map>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

#include <httplib.h>

#include "host/runner/runner_process.h"

namespace host {
namespace {

using json = nlohmann::ordered_json;

constexpr std::size_t kMaxBody = 4096;
// Event streams hold a worker each for as long as a page is open; they have workers of their own, so
// the requests that drive the panel always find one free.
constexpr int kRequestWorkers = 8;
constexpr int kMaxStreams = 8;
constexpr int kMaxStreamsPerClient = 4;
// A request's head and body must arrive within this, from the connection's start or the end of its
// last answer; a client that trickles bytes cannot hold a worker for longer.
constexpr auto kRequestDeadline = std::chrono::seconds(3);

using Clock = std::chrono::steady_clock;
using Peer = std::pair<std::string, int>;  // address and port, as the server names a client

// Connections waiting for a request longer than the deadline are shut down. The library owns the sockets
// and says nothing of them to the handlers, so they are found as the process's own descriptors and known
// by their peer's address and port; a connection whose request is being answered is left alone.
class Deadlines {
public:
    Deadlines() : thread_([this] { watch(); }) {}
    ~Deadlines() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void start(const Peer& peer) {
        std::lock_guard lock(mutex_);
        ++answering_[peer];
    }
    void end(const Peer& peer) {
        std::lock_guard lock(mutex_);
        if (--answering_[peer] <= 0) answering_.erase(peer);
        waitingSince_[peer] = Clock::now();
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [&] { return stopping_; })) {
            const auto now = Clock::now();
            std::map<Peer, Clock::time_point> seen;
            for (const auto& [fd, peer] : connectedSockets()) {
                if (answering_.contains(peer)) continue;
                const auto since = waitingSince_.find(peer);
                const Clock::time_point start = since != waitingSince_.end() ? since->second : now;
                seen[peer] = start;
                if (now - start > kRequestDeadline) shutdown(fd, SHUT_RDWR);
            }
            waitingSince_ = std::move(seen);
        }
    }

    // Every TCP socket of the process with a peer, by descriptor.
    static std::vector<std::pair<int, Peer>> connectedSockets() {
        std::vector<std::pair<int, Peer>> sockets;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
            int fd = -1;
            const std::string name = entry.path().filename().string();
            std::from_chars(name.data(), name.data() + name.size(), fd);
            sockaddr_storage address{};
            socklen_t length = sizeof address;
            if (fd < 0 || getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) continue;
            if (address.ss_family != AF_INET && address.ss_family != AF_INET6) continue;
            char host[NI_MAXHOST], port[NI_MAXSERV];
            if (getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, port, sizeof port,
                            NI_NUMERICHOST | NI_NUMERICSERV) != 0)
                continue;
            sockets.push_back({fd, {host, std::atoi(port)}});
        }
        return sockets;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<Peer, int> answering_;
    std::map<Peer, Clock::time_point> waitingSince_;
    std::thread thread_;
};

// Held while a request is answered (or a stream sent): its connection is not cut for waiting.
class Answering {
public:
    Answering(Deadlines& deadlines, const httplib::Request& request)
        : deadlines_(deadlines), peer_(request.remote_addr, request.remote_port) {
        deadlines_.start(peer_);
    }
    ~Answering() { deadlines_.end(peer_); }
    Answering(const Answering&) = delete;
    Answering& operator=(const Answering&) = delete;

private:
    Deadlines& deadlines_;
    Peer peer_;
};

// How many event streams each client has open, and all together.
class StreamCount {
public:
    bool take(const std::string& client) {
        std::lock_guard lock(mutex_);
        if (total_ >= kMaxStreams || byClient_[client] >= kMaxStreamsPerClient) return false;
        ++total_, ++byClient_[client];
        return true;
    }
    void give(const std::string& client) {
        std::lock_guard lock(mutex_);
        --total_;
        if (--byClient_[client] == 0) byClient_.erase(client);
    }

private:
    std::mutex mutex_;
    int total_ = 0;
    std::map<std::string, int> byClient_;
};

void answer(httplib::Response& response, int status, const json& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

void error(httplib::Response& response, int status, const std::string& what) {
    answer(response, status, {{"error", what}});
}

// ?index=N, where N is a whole number.
std::optional<std::size_t> indexParameter(const httplib::Request& request) {
    std::size_t index = 0;
    const std::string text = request.get_param_value("index");
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), index);
    return failed == std::errc() && end == text.data() + text.size() ? std::optional(index) : std::nullopt;
}

// A picture that changes as the panel is laid out, so never kept; or 404 saying there is no such one.
void answerPicture(httplib::Response& response, const std::optional<std::string>& png, const std::string& missing) {
    if (!png) return error(response, 404, missing);
    response.set_content(*png, "image/png");
    response.set_header("Cache-Control", "no-store");
}

bool isLoopback(const std::string& address) {
    return address == "127.0.0.1" || address == "::1" || address == "localhost";
}
bool isAny(const std::string& address) { return address == "0.0.0.0" || address == "::"; }

std::string hostPart(const std::string& address) {
    return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

// The Host headers a request may carry: the names of the addresses this server listens on.
std::set<std::string> servedHosts(const std::string& bind, int port) {
    std::set<std::string> addresses{"127.0.0.1", "localhost", "::1"};
    if (isAny(bind)) {
        ifaddrs* interfaces = nullptr;
        if (getifaddrs(&interfaces) == 0) {
            for (const ifaddrs* i = interfaces; i != nullptr; i = i->ifa_next) {
                if (i->ifa_addr == nullptr) continue;
                char text[INET6_ADDRSTRLEN] = {};
                const int family = i->ifa_addr->sa_family;
                const void* where =
                    family == AF_INET ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr)
                    : family == AF_INET6
                        ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(i->ifa_addr)->sin6_addr)
                        : nullptr;
                if (where != nullptr && inet_ntop(family, where, text, sizeof text) != nullptr) addresses.insert(text);
            }
            freeifaddrs(interfaces);
        }
    } else {
        addresses.insert(bind);
    }
    std::set<std::string> hosts;
    for (const std::string& address : addresses) hosts.insert(hostPart(address) + ":" + std::to_string(port));
    return hosts;
}

// Why the address cannot be listened on, in the system's words.
std::string whyNotListening(const std::string& bind, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(bind.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr)
        return "no such address";
    std::string why = "it cannot be bound";
    const int probe = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    if (probe >= 0) {
        const int yes = 1;
        setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(probe, found->ai_addr, found->ai_addrlen) != 0)
            why = errno == EADDRINUSE ? "the port is taken" : std::strerror(errno);
        close(probe);
    }
    freeaddrinfo(found);
    return why;
}

json body(const httplib::Request& request) {
    try {
        json parsed = json::parse(request.body);
        if (!parsed.is_object()) throw BadRequest("the body must be a JSON object");
        return parsed;
    } catch (const json::exception&) {
        throw BadRequest("the body is not JSON");
    }
}

std::string stringField(const json& object, const char* name) {
    if (!object.contains(name) || !object[name].is_string())
        throw BadRequest(std::string("\"") + name + "\" must be a string");
    return object[name].get<std::string>();
}

// A whole number from a request, refused before any conversion when it is out of range.
int wholeNumber(const json& value, const std::string& shown) {
    constexpr std::int64_t kLargest = 100000;
    if (!value.is_number_integer()) throw BadRequest(shown + " must be a whole number");
    const std::int64_t signedValue = value.is_number_unsigned() ? 0 : value.get<std::int64_t>();
    const bool inRange = value.is_number_unsigned() ? value.get<std::uint64_t>() <= std::uint64_t(kLargest)
                                                    : signedValue >= -kLargest && signedValue <= kLargest;
    if (!inRange) throw BadRequest(shown + " is out of range");
    return int(value.get<std::int64_t>());
}

int intField(const json& object, const char* name) {
    const std::string shown = std::string("\"") + name + "\"";
    const auto found = object.find(name);
    if (found == object.end()) throw BadRequest(shown + " must be a whole number");
    return wholeNumber(*found, shown);
}

std::size_t indexField(const json& object, const char* name) {
    const int index = intField(object, name);
    if (index < 0) throw BadRequest(std::string("\"") + name + "\" must be 0 or more");
    return std::size_t(index);
}

// [a, b, ...]: `count` whole numbers.
std::vector<int> numbersField(const json& object, const char* name, std::size_t count) {
    const std::string shown = std::string("\"") + name + "\"";
    const auto found = object.find(name);
    if (found == object.end() || !found->is_array() || found->size() != count)
        throw BadRequest(shown + " must be " + std::to_string(count) + " whole numbers");
    std::vector<int> numbers;
    for (const json& value : *found) numbers.push_back(wholeNumber(value, shown));
    return numbers;
}

// Editing asked of a server started without --edit.
struct Forbidden : std::runtime_error {
    using std::runtime_error::runtime_error;
};

LayoutEditor& editorOf(const ServeOptions& options) {
    if (options.editor == nullptr)
        throw Forbidden("the layout is edited only where panelhost serve was started with --edit");
    return *options.editor;
}

// The edit a request asks for, carried out on the panel under its lock.
std::function<Relaid(Panel&)> editOf(LayoutEditor& editor, const json& request) {
    const std::string action = stringField(request, "action");
    if (action == "move") {
        const std::size_t gauge = indexField(request, "gauge");
        const std::vector<int> box = numbersField(request, "box", 4);
        return [&editor, gauge, box](Panel& panel) {
            return editor.move(panel, gauge, {box[0], box[1], box[2], box[3]});
        };
    }
    if (action == "add") {
        const std::size_t section = indexField(request, "section"), library = indexField(request, "library");
        const std::vector<int> at = numbersField(request, "at", 2);
        return
            [&editor, section, library, at](Panel& panel) { return editor.add(panel, section, library, at[0], at[1]); };
    }
    if (action == "remove") {
        const std::size_t gauge = indexField(request, "gauge");
        return [&editor, gauge](Panel& panel) { return editor.remove(panel, gauge); };
    }
    if (action == "undo") return [&editor](Panel& panel) { return editor.undo(panel); };
    if (action == "redo") return [&editor](Panel& panel) { return editor.redo(panel); };
    throw BadRequest("'" + action + "' is not an edit (move, add, remove, undo or redo)");
}

// What the page shows of the layout after a change: its number (as the panel's stream numbers it) first.
json layoutAnswer(int layout, const LayoutEditor& editor) {
    json out{{"layout", layout}};
    out.update(editor.state());
    return out;
}

// A handler whose connection is not cut while it answers.
httplib::Server::Handler answering(Deadlines& deadlines, httplib::Server::Handler work) {
    return [&deadlines, work = std::move(work)](const httplib::Request& request, httplib::Response& response) {
        const Answering answering(deadlines, request);
        work(request, response);
    };
}

// A POST handler: the body checked and parsed, the panel's answer as JSON, a BadRequest as 400.
httplib::Server::Handler post(Deadlines& deadlines, std::function<json(const json&)> work) {
    return answering(deadlines, [work = std::move(work)](const httplib::Request& request, httplib::Response& response) {
        try {
            answer(response, 200, work(body(request)));
        } catch (const BadRequest& bad) {
            error(response, 400, bad.what());
        } catch (const Forbidden& refused) {
            error(response, 403, refused.what());
        } catch (const FileChanged& changed) {
            answer(response, 409, {{"error", changed.what()}, {"changedOnDisk", true}});
        }
    });
}

// Why a request is refused before it is routed, or nothing. RFC 9112 asks for exactly one Host, field values
// without control characters, and no request with both a length and a transfer coding.
std::optional<std::pair<int, std::string>> refusal(const httplib::Request& request,
                                                   const std::set<std::string>& hosts) {
    for (const auto& [name, value] : request.headers)
        if (std::ranges::any_of(value, [](char c) { return (c >= 0 && c < 0x20 && c != '\t') || c == 0x7f; }))
            return std::pair(400, "the header " + name + " holds a control character");
    if (request.get_header_value_count("Host") != 1)
        return std::pair(400, std::string("a request names exactly one Host"));
    // Read whole: the library's own reading stops at a NUL.
    const std::string host = request.headers.find("Host")->second;
    if (!hosts.contains(host))
        return std::pair(403, "this server answers only to " + *hosts.begin() + " and the other addresses it serves");
    if (request.method != "POST") return std::nullopt;
    const std::string origin = request.get_header_value("Origin");
    if (!origin.empty() && origin != "http://" + host)
        return std::pair(403, std::string("requests from another origin are not taken"));
    std::string type = request.get_header_value("Content-Type");
    type = type.substr(0, type.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
    for (char& c : type) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (type != "application/json") return std::pair(415, std::string("the body must be application/json"));
    if (request.has_header("Transfer-Encoding"))
        return std::pair(request.has_header("Content-Length") ? 400 : 411,
                         std::string("the body must come with its length, and only with its length"));
    // Checked before the body is read: a body without a length could be any size.
    if (!request.has_header("Content-Length") || request.get_header_value_count("Content-Length") != 1)
        return std::pair(411, std::string("the body must come with its length"));
    const std::string length = request.get_header_value("Content-Length");
    std::uint64_t bytes = 0;
    const auto [end, failed] = std::from_chars(length.data(), length.data() + length.size(), bytes);
    if (failed != std::errc() || end != length.data() + length.size())
        return std::pair(400, std::string("a length that is no number"));
    if (bytes > kMaxBody) return std::pair(413, std::string("the body is larger than 4 KiB"));
    return std::nullopt;
}

BitmapPart bitmapPart(const std::string& name) {
    if (name == "opaque") return BitmapPart::Opaque;
    if (name == "opening") return BitmapPart::Opening;
    if (name == "overlay") return BitmapPart::Overlay;
    return BitmapPart::Clear;
}

// Ctrl-C and SIGTERM, taken by a thread of its own: the runners' waits end at once, then what stops the serving
// (once there is something to stop) runs. Every other thread is started with the signals blocked.
class Stopper {
public:
    explicit Stopper(const sigset_t& signals)
        : thread_([this, signals] {
              int signal = 0;
              sigwait(&signals, &signal);
              interruptRunners();
              std::lock_guard lock(mutex_);
              stopped_ = true;
              if (stop_) stop_();
          }) {}
    ~Stopper() {
        pthread_kill(thread_.native_handle(), SIGTERM);  // wakes it where nothing was signalled
        thread_.join();
    }
    Stopper(const Stopper&) = delete;
    Stopper& operator=(const Stopper&) = delete;

    // What a signal runs while the guard this returns lives (and so the things it stops do); nothing when
    // one came already.
    class Armed {
    public:
        explicit Armed(Stopper& stopper) : stopper_(stopper) {}
        ~Armed() { stopper_.set({}); }
        Armed(const Armed&) = delete;
        Armed& operator=(const Armed&) = delete;

    private:
        Stopper& stopper_;
    };
    std::optional<Armed> arm(std::function<void()> stop) {
        if (!set(std::move(stop))) return std::nullopt;
        return std::optional<Armed>(std::in_place, *this);
    }

private:
    bool set(std::function<void()> stop) {
        std::lock_guard lock(mutex_);
        stop_ = std::move(stop);
        return !stopped_;
    }

    std::mutex mutex_;
    bool stopped_ = false;
    std::function<void()> stop_;
    std::thread thread_;
};

}  // namespace

void serve(const LivePanel::PanelMaker& makePanel, const std::vector<NamedState>& states, const ServeOptions& options,
           std::ostream& out) {
    // Ctrl-C and SIGTERM are taken by one thread of their own; every other thread, the server's
    // workers and the panel's clock and sender among them, is started with them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Taken from the start: while the panel is being made too, Ctrl-C ends every wait on a runner at once.
    Stopper stopper(stopSignals);
    LivePanel panel(makePanel, states);

    Deadlines deadlines;
    StreamCount streams;
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(kRequestWorkers + kMaxStreams); };
    server.set_payload_max_length(kMaxBody);
    // Address reuse after a restart, but never a port shared with another server.
    server.set_socket_options([](int sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    if (!server.bind_to_port(options.bind, options.port) && options.port != 0)
        throw std::runtime_error("cannot listen on " + hostPart(options.bind) + ":" + std::to_string(options.port) +
                                 ": " + whyNotListening(options.bind, options.port) +
                                 " (choose another with --port N)");
    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port(options.bind);
        if (port < 0) throw std::runtime_error("cannot listen on " + hostPart(options.bind) + ": no free port");
    }
    const std::set<std::string> hosts = servedHosts(options.bind, port);

    server.set_pre_routing_handler([&](const httplib::Request& request, httplib::Response& response) {
        // A page on another site that renames itself to this address must not reach the panel.
        if (const auto refused = refusal(request, hosts)) {
            error(response, refused->first, refused->second);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty())
            error(response, response.status,
                  response.status == 404   ? "no such page"
                  : response.status == 413 ? "the body is larger than 4 KiB"
                                           : "request refused");
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& what) {
            error(response, 500, what.what());
        }
    });

    for (const auto& [path, file] : options.files) {
        server.Get(path, answering(deadlines, [&file = file](const httplib::Request&, httplib::Response& response) {
            response.set_content(file.second, file.first);
            response.set_header("Cache-Control", "no-store");
        }));
    }
    server.Get("/api/panel", answering(deadlines, [&](const httplib::Request&, httplib::Response& response) {
        json described = panel.summary();
        // The page asks for the click sound only where there is one.
        if (options.files.contains("/sound/click.wav")) described["sound"] = "/sound/click.wav";
        described["editable"] = options.editor != nullptr;
        if (options.editor != nullptr) described["editing"] = options.editor->state();
        answer(response, 200, described);
    }));
    // /api/bitmap?library=0&id=256&part=clear (or opaque, opening, overlay);
    // ...&x=12&y=40&width=150&height=150: as a gauge placed at that size draws it at that face point.
    server.Get("/api/bitmap", answering(deadlines, [&](const httplib::Request& request, httplib::Response& response) {
        std::size_t library = 0;
        std::uint32_t id = 0;
        const std::string libraryText = request.get_param_value("library"), idText = request.get_param_value("id");
        const auto readLibrary = std::from_chars(libraryText.data(), libraryText.data() + libraryText.size(), library);
        const auto readId = std::from_chars(idText.data(), idText.data() + idText.size(), id);
        GaugeBox placed;
        const std::pair<const char*, int*> fields[] = {
            {"x", &placed.x}, {"y", &placed.y}, {"width", &placed.width}, {"height", &placed.height}};
        bool readPlace = request.has_param("width");
        for (const auto& [name, field] : fields) {
            const std::string text = request.get_param_value(name);
            readPlace = readPlace && std::from_chars(text.data(), text.data() + text.size(), *field).ec == std::errc();
        }
        const std::optional<std::string> png =
            readLibrary.ec == std::errc() && readId.ec == std::errc() && (readPlace || !request.has_param("width"))
                ? panel.bitmap(library, id, bitmapPart(request.get_param_value("part")),
                               readPlace ? std::optional(placed) : std::nullopt)
                : std::nullopt;
        if (!png) return error(response, 404, "no such bitmap");
        response.set_content(*png, "image/png");
        response.set_header("Cache-Control", "private, max-age=3600");
    }));
    // /api/sheet?index=0: a window's or virtual cockpit's sheet before its gauges.
    server.Get("/api/sheet", answering(deadlines, [&](const httplib::Request& request, httplib::Response& response) {
        const std::optional<std::size_t> index = indexParameter(request);
        answerPicture(response, index ? panel.sheet(*index) : std::nullopt, "no such sheet");
    }));
    server.Get("/api/events", [&](const httplib::Request& request, httplib::Response& response) {
        if (!streams.take(request.remote_addr))
            return error(response, 503, "too many event streams are open; close a page and try again");
        // Held as long as the stream is sent: the stream's worker is one of its own, and its connection waits.
        auto held = std::shared_ptr<Answering>(new Answering(deadlines, request),
                                               [&streams, client = request.remote_addr](Answering* answering) {
                                                   delete answering;
                                                   streams.give(client);
                                               });
        const std::shared_ptr<Watcher> watcher = panel.watch();
        response.set_header("Cache-Control", "no-store");
        response.set_chunked_content_provider(
            "text/event-stream", [watcher, held](std::size_t, httplib::DataSink& sink) {
                // Nothing to send, nothing sent: the stream just waits.
                while (sink.is_writable() && !watcher->closed()) {
                    if (const auto message = watcher->next(std::chrono::milliseconds(500))) {
                        const std::string event = "data: " + *message + "\n\n";
                        return sink.write(event.data(), event.size());
                    }
                }
                sink.done();
                return true;
            });
    });
    server.Post("/api/click", post(deadlines, [&](const json& request) {
                    return panel.click(intField(request, "x"), intField(request, "y"));
                }));
    server.Post("/api/set", post(deadlines, [&](const json& request) {
                    if (!request.contains("values"))
                        return panel.set({{stringField(request, "variable"), stringField(request, "value")}});
                    if (!request["values"].is_object()) throw BadRequest("\"values\" must be an object of name: value");
                    std::vector<std::pair<std::string, std::string>> values;
                    for (const auto& [variable, value] : request["values"].items()) {
                        if (!value.is_string()) throw BadRequest(variable + ": the value must be a string");
                        values.emplace_back(variable, value.get<std::string>());
                    }
                    return panel.set(values);
                }));
    server.Post("/api/control",
                post(deadlines, [&](const json& request) { return panel.control(stringField(request, "action")); }));
    server.Post("/api/state",
                post(deadlines, [&](const json& request) { return panel.loadState(stringField(request, "name")); }));

    // The layout edited in the page (--edit).
    const auto editing = [&](std::function<void(LayoutEditor&, const httplib::Request&, httplib::Response&)> work) {
        return answering(deadlines, [&options, work = std::move(work)](const httplib::Request& request,
                                                                         httplib::Response& response) {
            try {
                work(editorOf(options), request, response);
            } catch (const Forbidden& refused) {
                error(response, 403, refused.what());
            }
        });
    };
    server.Get("/api/layout", editing([&](LayoutEditor& editor, const httplib::Request&, httplib::Response& response) {
        answer(response, 200, editor.state());
    }));
    server.Get("/api/libraries",
               editing([&](LayoutEditor& editor, const httplib::Request&, httplib::Response& response) {
                   answer(response, 200, editor.libraries());
               }));
    // /api/library-face?index=0: a library of the last list.
    server.Get("/api/library-face", editing([&](LayoutEditor& editor, const httplib::Request& request,
                                                httplib::Response& response) {
        const std::optional<std::size_t> index = indexParameter(request);
        answerPicture(response, index ? editor.face(*index) : std::nullopt, "no such library");
    }));
    server.Post("/api/edit", post(deadlines, [&](const json& request) {
                    LayoutEditor& editor = editorOf(options);
                    return layoutAnswer(panel.relayout(editOf(editor, request)), editor);
                }));
    server.Post("/api/reload", post(deadlines, [&](const json&) {
                    LayoutEditor& editor = editorOf(options);
                    std::string text = editor.readAfresh();
                    return layoutAnswer(panel.relayout([&](Panel& now) { return editor.reload(now, std::move(text)); }),
                                        editor);
                }));
    server.Post("/api/save", post(deadlines, [&](const json&) {
                    LayoutEditor& editor = editorOf(options);
                    json out{{"saved", editor.save()}};
                    out.update(editor.state());
                    return out;
                }));

    const std::optional<Stopper::Armed> armed = stopper.arm([&] {
        panel.stop();
        server.stop();
    });
    if (!armed) {
        out << "panelhost: stopped" << std::endl;
        return;
    }
    panel.startClock();
    if (options.following) panel.follow(*options.following);
    out << "panelhost: serving at http://" << hostPart(isAny(options.bind) ? "127.0.0.1" : options.bind) << ":" << port
        << "/ (Ctrl-C stops)" << std::endl;
    if (!isLoopback(options.bind))
        out << "panelhost: listening on " << hostPart(options.bind)
            << ": other machines can reach this panel and drive it" << std::endl;
    server.listen_after_bind();
    // Stopped by a signal, or the server ended on its own.
    panel.stop();
    out << "panelhost: stopped" << std::endl;
}

}  // namespace host
