#pragma once

#include "core/languagetable.h"
#include "platform/messageservice.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

// Runs a handler of an event or a signal. An error it raises is reported through the
// message service, as every handled error is, and goes no further: never into Qt's event
// delivery, which does not expect one. The program goes on.
template <typename Handler>
void runGuarded(Handler &&handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception &e) {
        ReportError(e);
    } catch (...) {
        ShowMessage(Lang(Text::UnexpectedError), MsgIcon::Error);
    }
}

namespace GuardedConnectDetail {

// Calls f with front... and as many of the signal's leading arguments as it takes, as a
// plain connection to a member function or a lambda would.
template <std::size_t N, typename F, typename Tuple, typename... Front>
void invokeLeading(F &f, Tuple &args, Front &...front)
{
    constexpr bool fits = []<std::size_t... I>(std::index_sequence<I...>)
    {
        return std::is_invocable_v<F &, Front &..., std::tuple_element_t<I, Tuple>...>;
    }
    (std::make_index_sequence<N>());
    if constexpr (fits) {
        [&]<std::size_t... I>(std::index_sequence<I...>)
        {
            std::invoke(f, front..., std::get<I>(args)...);
        }
        (std::make_index_sequence<N>());
    } else if constexpr (N > 0) {
        invokeLeading<N - 1>(f, args, front...);
    } else {
        static_assert(N > 0, "the handler cannot be called with the signal's arguments");
    }
}

} // namespace GuardedConnectDetail

// Connects a signal to a handler run by runGuarded: no error leaves it into Qt's event
// delivery. handler: a member function of receiver, or a callable (a lambda). The
// connection lives as long as sender and receiver.
template <typename Sender, typename Signal, typename Receiver, typename Handler>
QMetaObject::Connection connectGuarded(const Sender *sender, Signal signal, Receiver *receiver, Handler handler)
{
    return QObject::connect(sender, signal, receiver, [receiver, handler](const auto &...args) {
        runGuarded([&] {
            auto all = std::forward_as_tuple(args...);
            if constexpr (std::is_member_function_pointer_v<Handler>)
                GuardedConnectDetail::invokeLeading<sizeof...(args)>(handler, all, receiver);
            else
                GuardedConnectDetail::invokeLeading<sizeof...(args)>(handler, all);
        });
    });
}
