#pragma once

#include "conversation/ClientEvent.h"
#include "conversation/ClientEventPoster.h"
#include "conversation/HouseLoader.h"
#include "conversation/RawChannel.h"
#include "conversation/ServerPoster.h"
#include "core/Singleton.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

#include <memory>
#include <string>
#include <vector>

namespace lumi::engine {
class Image;
class Button;
}  // namespace lumi::engine

namespace lumi {

class ReplyPerformer;
class ResponseToken;

// The app's only client of the conversation server: posts each utterance to "ui.php", runs
// the reply, reconnects through the server list when a post fails, sends raw messages over
// TCP and client events to "event.php", and loads the house scene in the background.
// Network calls run on the network thread; the routines that make them wait for the result.
// Each job is its own class (posting and reconnecting, the raw channel, the event poster, the
// house loader); this is their one face. Replies run through the performer the app gives.
class ChatScriptManager : public Singleton<ChatScriptManager> {
public:
    std::string internalIP = "127.0.0.1";
    int port = 1024;
    std::string username;
    std::string bot = "Milo";
    std::string EventIPAddr;
    std::vector<std::string> ipAddressList;
    std::string Sendbyte;
    std::string ReceiveString;
    std::string SceneConnected = "U_ElfHouse";
    std::string SceneDisconnected;
    engine::Ref<engine::Image> uiProgressImage;
    engine::Ref<engine::Button> uiProgressButton;
    bool isTestigMode = false;
    ClientEvent ClientEventList;
    int SendClientEventCycle = 50;
    double lastSendTime = 0.0;
    // What the user sent and Lumi answered in this run, oldest first.
    static std::vector<std::string>& sendChatLog();
    static std::vector<std::string>& receiveChatLog();
    std::string connectedIPAddress;
    std::string externalIP;
    bool cancelReconnecting = false;

    // Bounds on the network waits (milliseconds).
    long postTimeoutMs = 500;
    long probeTimeoutMs = 3000;
    long rawConnectTimeoutMs = 2000;
    long rawReceiveTimeoutMs = 2000;
    // Base address of the IP-geolocation service ("json.gp?ip=..." is appended); empty: none.
    std::string ipLookupAddress;
    // Runs every reply's tree; the app sets it (null: replies are logged and dropped).
    ReplyPerformer* performer = nullptr;

    // The longest post the server takes: cpp-httplib, which it runs on, answers 413 to a form
    // body longer than this, whatever the message field's own limit.
    static constexpr std::size_t kMaxFormBytes = 8192;
    // The most bytes of message that fit in a post (each blank takes three, as "%20").
    std::size_t LongestMessage() const { return poster_.LongestMessage(); }
    // True, with the "message too long" notice, for a text the server would refuse.
    bool RefuseTooLong(const std::string& text);

    void SendTextToURL(const std::string& text);
    // Builds the reply's token tree and starts running it; false when the reply was dropped.
    bool Parse(const std::string& response);
    // `what` names the message ("feedback") for the notice of whether it went; empty: none.
    void SendDataNoResponse(const std::string& data, const std::string& what = "");
    void SendPositiveFeedback();
    void SendNegativeFeedback();
    void SendEventToURL();
    void FetchIPData();
    // Probes the list once and switches to the first server that answers; true if one did.
    engine::RoutineOf<bool> FindAvailableServer();
    // Presses the play button as soon as the house has loaded (for a press that came early).
    void PlayWhenLoaded() { houseLoader_.PlayWhenLoaded(); }

    // Send routines still running (posting or reconnecting).
    int PendingSends() const { return poster_.Pending(); }
    // Trees of replies still running.
    int RunningReplies() const { return runningReplies_; }

protected:
    void Start() override;
    void Update() override;

private:
    engine::Routine RunTree(std::unique_ptr<ResponseToken> tree);

    ServerPoster poster_{*this};
    RawChannel raw_{*this};
    ClientEventPoster events_{*this};
    HouseLoader houseLoader_{*this};
    int runningReplies_ = 0;
};

}  // namespace lumi
