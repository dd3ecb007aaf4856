// Stands in for the desktop's session manager (XSMP), to end Brimvale the way logging out does: the
// client that registers is asked to save, for a shutdown, and then told to die.
// Prints the address to give in SESSION_MANAGER, then "registered", "saved" and "closed" as the client
// gets there; "logout" on standard input starts the logout. Ends when the client's connection closes or
// standard input does.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// Null until a client registers, so a "logout" that comes earlier is read and ignored.
SmsConn client = nullptr;
bool clientGone = false;

// Flushed after each line: standard output to a pipe is buffered in blocks, and the test waiting
// for the line would not see it.
void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Accepts only peers whose address begins with "local/" and refuses a null one. It serves both the
// session manager protocol and each listener.
Bool localOnly(char* host) {
    return host && std::strncmp(host, "local/", 6) == 0;
}

// The previous ID is the callback's to free. It is not looked up: every client is given a new ID,
// and "registered" is printed after the reply has been sent.
Status registerClient(SmsConn connection, SmPointer, char* previousId) {
    std::free(previousId);
    client = connection;
    const Status status = SmsRegisterClientReply(connection, SmsGenerateClientID(connection));
    say("registered");
    return status;
}

// The second step of the logout: the client has finished saving, so it is now told to die. It
// answers by closing its connection, which leads to closeConnection.
void saveYourselfDone(SmsConn connection, SmPointer, Bool) {
    say("saved");
    SmsDie(connection);
}

void closeConnection(SmsConn connection, SmPointer, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    SmsCleanUp(connection);
    clientGone = true;
    say("closed");
}

// Both the properties and the array belong to this callback. Nothing is kept, which is why a
// client asking for its properties gets none.
void setProperties(SmsConn, SmPointer, int count, SmProp** properties) {
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(properties);
}

void deleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

Status newClient(SmsConn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**) {
    // Cleared first, so no field is left undefined. The mask set at the end must name each
    // callback filled in here, since the library takes only those it lists.
    std::memset(callbacks, 0, sizeof *callbacks);
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = [](SmsConn connection, SmPointer, int) {
        SmsInteract(connection);
    };
    callbacks->interact_done.callback = [](SmsConn, SmPointer, Bool) {};
    callbacks->save_yourself_request.callback = [](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {};
    callbacks->save_yourself_phase2_request.callback = [](SmsConn connection, SmPointer) {
        SmsSaveYourselfPhase2(connection);
    };
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = [](SmsConn connection, SmPointer) {
        SmsReturnProperties(connection, 0, nullptr);
    };
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    return 1;
}
} // namespace

int main() {
    char error[256] = {};
    int listenCount = 0;
    IceListenObj* listeners = nullptr;
    // SmsInitialize comes first because it registers the protocol that the listeners then offer.
    // Whichever call fails writes its reason into the shared buffer.
    if (!SmsInitialize("brimvale-test", "1", newClient, nullptr, localOnly, sizeof error, error) ||
        !IceListenForConnections(&listenCount, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "session manager: %s\n", error);
        return 1;
    }
    std::string address;
    for (int i = 0; i < listenCount; ++i) {
        IceSetHostBasedAuthProc(listeners[i], localOnly);
        char* id = IceGetListenConnectionString(listeners[i]);
        // Every listener gets the host check, but only the first local address is kept and
        // printed.
        if (address.empty() && std::strncmp(id, "local/", 6) == 0)
            address = id;
        std::free(id);
    }
    if (address.empty()) {
        std::fprintf(stderr, "session manager: no local transport\n");
        return 1;
    }
    // Printed once the listeners are open, so a client started with this address can connect at
    // once.
    say(address.c_str());

    std::vector<IceConn> connections;
    while (!clientGone) {
        // Rebuilt on each turn: standard input first, then the listeners, then the connections.
        // With two listeners, the first connection is at index 3.
        std::vector<pollfd> fds;
        fds.push_back({STDIN_FILENO, POLLIN, 0});
        for (int i = 0; i < listenCount; ++i)
            fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        for (IceConn connection : connections)
            fds.push_back({IceConnectionNumber(connection), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents) {
            char line[64] = {};
            // One byte is left unread, so the zeroed buffer stays terminated. End of input or an
            // error gives 0 or less and ends the program.
            const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
            if (n <= 0)
                return 0;
            // Starts the logout: save everything, for a shutdown, without asking the user.
            // saveYourselfDone takes over when the client answers.
            if (std::strncmp(line, "logout", 6) == 0 && client)
                SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleNone, False);
        }
        for (int i = 0; i < listenCount; ++i) {
            if (!fds[1 + i].revents)
                continue;
            IceAcceptStatus status;
            if (IceConn connection = IceAcceptConnection(listeners[i], &status))
                connections.push_back(connection);
        }
        for (size_t i = 0; i < connections.size();) {
            if (!fds[1 + listenCount + i].revents) {
                ++i;
                continue;
            }
            const IceProcessMessagesStatus status = IceProcessMessages(connections[i], nullptr, nullptr);
            if (status == IceProcessMessagesSuccess) {
                ++i;
                continue;
            }
            // Only after an I/O error is the connection still there to be closed. In the remaining
            // case the library has already closed it.
            if (status == IceProcessMessagesIOError)
                IceCloseConnection(connections[i]);
            connections.erase(connections.begin() + long(i));
            fds.erase(fds.begin() + 1 + listenCount + long(i));
        }
    }
    return 0;
}
