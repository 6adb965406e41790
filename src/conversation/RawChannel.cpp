/*
 * Builds one message, sends it through the installed TCP client and stores the trimmed reply,
 * raising a notice on the way if the message has a name.
 */
#include "conversation/RawChannel.h"

#include "conversation/ChatEvents.h"
#include "conversation/ChatScriptManager.h"
#include "conversation/ServerCalls.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "platform/net/TcpClient.h"

namespace lumi {

engine::Routine RawChannel::Exchange(std::string data, std::string what) {
    std::string message = client_.username;
    // Appended as a char, because a string literal holding just a NUL would add nothing. User
    // "ann", bot "lumi" and data "hi" make 3+1+4+1+2+1 = 12 bytes.
    message += '\0';
    message += client_.bot;
    message += '\0';
    message += data;
    message += '\0';
    client_.Sendbyte = message;
    platform::TcpResult result = co_await ServerCalls::Tcp().Exchange(
        client_.internalIP, client_.port, message, client_.rawConnectTimeoutMs, client_.rawReceiveTimeoutMs, 2000);
    if (result.connected) engine::Log::Message("Trying socket connection");
    if (!what.empty())
        engine::Engine::Current().Events().Raise(
            ConversationNotice{result.ok ? what + " sent" : what + " not sent: " + result.error});
    // A failed exchange leaves ReceiveString as it was.
    if (!result.ok) {
        engine::Log::Error("Socket error: " + result.error);
        co_return;
    }
    const std::string& reply = result.reply;
    // Strips NULs at both ends: for NUL, "hello", NUL, NUL, first is 1 and last is 5, which keeps
    // 5 characters. An empty or all-NUL reply becomes an empty string.
    auto first = reply.find_first_not_of('\0');
    auto last = reply.find_last_not_of('\0');
    client_.ReceiveString = first == std::string::npos ? std::string() : reply.substr(first, last - first + 1);
}

}  // namespace lumi
