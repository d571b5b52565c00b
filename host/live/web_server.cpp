#include "host/live/web_server.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <set>
#include <thread>

#include <httplib.h>

namespace host {
namespace {

using json = nlohmann::ordered_json;

constexpr std::size_t kMaxBody = 4096;
constexpr int kWorkers = 16;  // each page holds one for its event stream

void answer(httplib::Response& response, int status, const json& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

void error(httplib::Response& response, int status, const std::string& what) {
    answer(response, status, {{"error", what}});
}

bool isLoopback(const std::string& address) { return address == "127.0.0.1" || address == "::1" || address == "localhost"; }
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
                const void* where = family == AF_INET ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr)
                                  : family == AF_INET6 ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(i->ifa_addr)->sin6_addr)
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
    if (!object.contains(name) || !object[name].is_string()) throw BadRequest(std::string("\"") + name + "\" must be a string");
    return object[name].get<std::string>();
}

int intField(const json& object, const char* name) {
    if (!object.contains(name) || !object[name].is_number_integer())
        throw BadRequest(std::string("\"") + name + "\" must be a whole number");
    const auto value = object[name].get<std::int64_t>();
    if (value < -100000 || value > 100000) throw BadRequest(std::string("\"") + name + "\" is out of range");
    return int(value);
}

// A POST handler: the body checked and parsed, the panel's answer as JSON, a BadRequest as 400.
httplib::Server::Handler post(std::function<json(const json&)> work) {
    return [work = std::move(work)](const httplib::Request& request, httplib::Response& response) {
        try {
            answer(response, 200, work(body(request)));
        } catch (const BadRequest& bad) {
            error(response, 400, bad.what());
        }
    };
}

}  // namespace

void serve(LivePanel& panel, const ServeOptions& options, std::ostream& out) {
    // Ctrl-C and SIGTERM are taken by one thread of their own; every other thread, the server's
    // workers and the panel's clock among them, is started with them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    server.set_payload_max_length(kMaxBody);
    // Address reuse after a restart, but never a port shared with another server.
    server.set_socket_options([](int sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    if (!server.bind_to_port(options.bind, options.port) && options.port != 0)
        throw std::runtime_error("cannot listen on " + hostPart(options.bind) + ":" + std::to_string(options.port) + ": " +
                                 whyNotListening(options.bind, options.port) + " (choose another with --port N)");
    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port(options.bind);
        if (port < 0) throw std::runtime_error("cannot listen on " + hostPart(options.bind) + ": no free port");
    }
    const std::set<std::string> hosts = servedHosts(options.bind, port);

    server.set_pre_routing_handler([&](const httplib::Request& request, httplib::Response& response) {
        // A page on another site that renames itself to this address must not reach the panel.
        if (!hosts.contains(request.get_header_value("Host"))) {
            error(response, 403, "this server answers only to " + *hosts.begin() + " and the other addresses it serves");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (request.method == "POST") {
            const std::string origin = request.get_header_value("Origin");
            if (!origin.empty() && origin != "http://" + request.get_header_value("Host")) {
                error(response, 403, "requests from another origin are not taken");
                return httplib::Server::HandlerResponse::Handled;
            }
            if (!request.get_header_value("Content-Type").starts_with("application/json")) {
                error(response, 415, "the body must be application/json");
                return httplib::Server::HandlerResponse::Handled;
            }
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
        server.Get(path, [&file = file](const httplib::Request&, httplib::Response& response) {
            response.set_content(file.second, file.first);
            response.set_header("Cache-Control", "no-store");
        });
    }
    server.Get("/api/panel", [&](const httplib::Request&, httplib::Response& response) {
        answer(response, 200, panel.describe());
    });
    server.Get("/api/events", [&](const httplib::Request&, httplib::Response& response) {
        const std::shared_ptr<Watcher> watcher = panel.watch();
        response.set_header("Cache-Control", "no-store");
        response.set_chunked_content_provider("text/event-stream", [watcher](std::size_t, httplib::DataSink& sink) {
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
    server.Post("/api/click", post([&](const json& request) {
                    return panel.click(intField(request, "x"), intField(request, "y"));
                }));
    server.Post("/api/set", post([&](const json& request) {
                    return panel.set(stringField(request, "variable"), stringField(request, "value"));
                }));
    server.Post("/api/control", post([&](const json& request) { return panel.control(stringField(request, "action")); }));
    server.Post("/api/state", post([&](const json& request) { return panel.loadState(stringField(request, "name")); }));

    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        panel.stop();
        server.stop();
    });
    panel.startClock();
    out << "panelhost: serving at http://" << hostPart(isAny(options.bind) ? "127.0.0.1" : options.bind) << ":" << port
        << "/ (Ctrl-C stops)" << std::endl;
    if (!isLoopback(options.bind))
        out << "panelhost: listening on " << hostPart(options.bind)
            << ": other machines can reach this panel and drive it" << std::endl;
    server.listen_after_bind();
    // Stopped by a signal; wake the stopper if the server ended on its own.
    panel.stop();
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    out << "panelhost: stopped" << std::endl;
}

}  // namespace host
