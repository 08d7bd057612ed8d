// GLib's headers come first: Qt's keyword macros (signals) would rename their fields.
#include <gio/gfiledescriptorbased.h>
#include <gio/gio.h>
#include <gio/gunixconnection.h>
#include <gio/gunixcredentialsmessage.h>
#include <gio/gunixfdlist.h>
#include <gio/gunixfdmessage.h>
#include <gio/gunixsocketaddress.h>

#include "Platform/System/GLibStart.h"

#include "Platform/System/PathMonitor.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Registers `type` and makes its class (an interface's default vtable): a class's making reaches
// the types of its properties and signals too.
void makeClass(GType type) {
    if (G_TYPE_IS_INTERFACE(type))
        g_type_default_interface_unref(g_type_default_interface_ref(type));
    else if (G_TYPE_IS_CLASSED(type))
        g_type_class_unref(g_type_class_ref(type));
    else
        g_type_ensure(type);
}

// The public types a first bus connection, proxy and call are made of (the secret service
// library's request and GIO's network monitor both make one), and the network monitor's own.
void registerPublicTypes() {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const GType types[] = {
        // What GDBus's own start registers, in its order.
        G_TYPE_TASK,
        G_TYPE_MEMORY_INPUT_STREAM,
        G_TYPE_DBUS_CONNECTION_FLAGS,
        G_TYPE_DBUS_CAPABILITY_FLAGS,
        G_TYPE_DBUS_AUTH_OBSERVER,
        G_TYPE_DBUS_CONNECTION,
        G_TYPE_DBUS_PROXY,
        G_TYPE_SOCKET_FAMILY,
        G_TYPE_SOCKET_TYPE,
        G_TYPE_SOCKET_PROTOCOL,
        G_TYPE_SOCKET_ADDRESS,
        G_TYPE_SOCKET,
        // The rest of a connection, a proxy and their calls.
        G_TYPE_BUS_TYPE,
        G_TYPE_DBUS_PROXY_FLAGS,
        G_TYPE_DBUS_INTERFACE,
        G_TYPE_DBUS_INTERFACE_INFO,
        G_TYPE_DBUS_MESSAGE,
        G_TYPE_DBUS_MESSAGE_FLAGS,
        G_TYPE_DBUS_MESSAGE_TYPE,
        G_TYPE_DBUS_CALL_FLAGS,
        G_TYPE_DBUS_SIGNAL_FLAGS,
        G_TYPE_DBUS_SEND_MESSAGE_FLAGS,
        G_TYPE_INITABLE,
        G_TYPE_ASYNC_INITABLE,
        G_TYPE_ASYNC_RESULT,
        G_TYPE_SIMPLE_ASYNC_RESULT,
        G_TYPE_CANCELLABLE,
        G_TYPE_CREDENTIALS,
        G_TYPE_ERROR,
        G_TYPE_STRV,
        G_TYPE_BYTE_ARRAY,
        G_TYPE_VARIANT_TYPE,
        // Streams.
        G_TYPE_IO_STREAM,
        G_TYPE_INPUT_STREAM,
        G_TYPE_OUTPUT_STREAM,
        G_TYPE_FILTER_INPUT_STREAM,
        G_TYPE_FILTER_OUTPUT_STREAM,
        G_TYPE_BUFFERED_INPUT_STREAM,
        G_TYPE_DATA_INPUT_STREAM,
        G_TYPE_DATA_OUTPUT_STREAM,
        G_TYPE_DATA_STREAM_BYTE_ORDER,
        G_TYPE_DATA_STREAM_NEWLINE_TYPE,
        G_TYPE_POLLABLE_INPUT_STREAM,
        G_TYPE_POLLABLE_OUTPUT_STREAM,
        G_TYPE_SEEKABLE,
        G_TYPE_FILE_DESCRIPTOR_BASED,
        G_TYPE_DATAGRAM_BASED,
        // Sockets, their addresses and connections.
        G_TYPE_SOCKET_CONNECTABLE,
        G_TYPE_SOCKET_ADDRESS_ENUMERATOR,
        G_TYPE_NATIVE_SOCKET_ADDRESS,
        G_TYPE_INET_ADDRESS,
        G_TYPE_INET_ADDRESS_MASK,
        G_TYPE_INET_SOCKET_ADDRESS,
        G_TYPE_UNIX_SOCKET_ADDRESS,
        G_TYPE_UNIX_SOCKET_ADDRESS_TYPE,
        G_TYPE_PROXY_ADDRESS,
        G_TYPE_PROXY_ADDRESS_ENUMERATOR,
        G_TYPE_PROXY_RESOLVER,
        G_TYPE_PROXY,
        G_TYPE_NETWORK_ADDRESS,
        G_TYPE_NETWORK_SERVICE,
        G_TYPE_SOCKET_CLIENT,
        G_TYPE_SOCKET_CLIENT_EVENT,
        G_TYPE_SOCKET_CONNECTION,
        G_TYPE_TCP_CONNECTION,
        G_TYPE_UNIX_CONNECTION,
        G_TYPE_SOCKET_CONTROL_MESSAGE,
        G_TYPE_UNIX_CREDENTIALS_MESSAGE,
        G_TYPE_UNIX_FD_MESSAGE,
        G_TYPE_UNIX_FD_LIST,
        G_TYPE_TLS_CERTIFICATE_FLAGS,
        // The network monitor's interface and what it reports.
        G_TYPE_NETWORK_MONITOR,
        G_TYPE_NETWORK_CONNECTIVITY,
    };
    G_GNUC_END_IGNORE_DEPRECATIONS
    for (GType type : types)
        makeClass(type);
}

// Types GIO keeps to itself, registered by making (and dropping) what they belong to, without
// speaking to anything: a connected pair of local sockets' connection and its streams, and a
// local address's enumerator.
void registerPrivateTypes() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
        for (int fd : fds) {
            GSocket *socket = g_socket_new_from_fd(fd, nullptr);
            if (!socket) {
                ::close(fd);
                continue;
            }
            GSocketConnection *connection = g_socket_connection_factory_create_connection(socket);
            g_io_stream_get_input_stream(G_IO_STREAM(connection));
            g_io_stream_get_output_stream(G_IO_STREAM(connection));
            g_object_unref(connection);
            g_object_unref(socket);
        }
    }
    GSocketAddress *address = g_unix_socket_address_new("");
    GSocketAddressEnumerator *addresses = g_socket_connectable_enumerate(G_SOCKET_CONNECTABLE(address));
    g_object_unref(addresses);
    g_object_unref(address);
}

// GIO's built-in implementations (its network monitors among them) register themselves, with
// their modules', on the first look-up of an extension; the network monitor's kinds are then made
// without making a monitor.
void registerExtensions() {
    // A look-up of a proxy that no module gives: it only loads the list.
    if (GProxy *none = g_proxy_get_default_for_protocol("reveziz-none"))
        g_object_unref(none);
    if (GIOExtensionPoint *point = g_io_extension_point_lookup(G_NETWORK_MONITOR_EXTENSION_POINT_NAME)) {
        for (GList *each = g_io_extension_point_get_extensions(point); each; each = each->next)
            g_type_class_unref(g_io_extension_ref_class(static_cast<GIOExtension *>(each->data)));
    }
}

} // namespace

void GLibStart::registerTypes() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        registerPublicTypes();
        registerPrivateTypes();
        registerExtensions();
    });
}

void GLibStart::prepare() {
    registerTypes();
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        PathMonitor::loadSystemBackend();
}
