// The one bind of a thread's context: the runtime, the mouse driver and the ports together, for
// as long as the caller wants or for one call.
#include <xbnative/routines.h>

#include <cstddef>

namespace {

// A member of a context, or null when the context ends before it.
template <typename T>
T member(const RoutineContext* c, T RoutineContext::*m, size_t offset) {
    return c && offset + sizeof(T) <= c->size ? c->*m : nullptr;
}

}  // namespace

extern "C" void routine_bind(const RoutineContext* context, RoutineContext* before) {
    const HostRuntime* host =
        host_bind(member(context, &RoutineContext::host, offsetof(RoutineContext, host)));
    MouseDriver* mouse =
        mouse_driver_bind(member(context, &RoutineContext::mouse, offsetof(RoutineContext, mouse)));
    const PortBackend* ports =
        port_bind(member(context, &RoutineContext::ports, offsetof(RoutineContext, ports)));
    if (!before) return;
    const size_t size = before->size;
    if (offsetof(RoutineContext, host) + sizeof host <= size) before->host = host;
    if (offsetof(RoutineContext, mouse) + sizeof mouse <= size) before->mouse = mouse;
    if (offsetof(RoutineContext, ports) + sizeof ports <= size) before->ports = ports;
}

extern "C" void routine_call(const RoutineContext* context, HostRoutine routine) {
    MouseDriver* const mouse =
        mouse_driver_bind(member(context, &RoutineContext::mouse, offsetof(RoutineContext, mouse)));
    const PortBackend* const ports =
        port_bind(member(context, &RoutineContext::ports, offsetof(RoutineContext, ports)));
    host_call(member(context, &RoutineContext::host, offsetof(RoutineContext, host)), routine);
    port_bind(ports);
    mouse_driver_bind(mouse);
}
