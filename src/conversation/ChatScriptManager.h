#pragma once

#include "conversation/ClientEvent.h"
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

namespace lumi::platform {
struct HttpResponse;
class HttpClient;
class TcpClient;
}

namespace lumi {

class ResponseToken;

// The app's only client of the conversation server: posts each utterance to "ui.php", runs
// the reply, reconnects through the server list when a post fails, sends raw messages over
// TCP and client events to "event.php", and loads the house scene in the background.
// Network calls run on the network thread; the routines that make them wait for the result.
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
    static inline std::vector<std::string> sendChatLog;
    static inline std::vector<std::string> receiveChatLog;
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

    void SendTextToURL(const std::string& text);
    // Builds the reply's token tree and starts running it; false when the reply was dropped.
    bool Parse(const std::string& response);
    void SendDataNoResponse(const std::string& data);
    void SendPositiveFeedback();
    void SendNegativeFeedback();
    void SendEventToURL();
    void FetchIPData();
    // Probes the list once and switches to the first server that answers.
    engine::Routine FindAvailableServer(bool* found);

    // Send routines still running (posting or reconnecting).
    int PendingSends() const { return pendingSends_; }
    // Trees of replies still running.
    int RunningReplies() const { return runningReplies_; }

protected:
    void Start() override;
    void Update() override;

private:
    engine::Routine SendRoutine(std::string text);
    engine::Routine LoadScene();
    engine::Routine RunTree(std::unique_ptr<ResponseToken> tree);
    engine::Routine RawExchange(std::string data);
    engine::Routine PostEvents(std::string body);
    engine::Routine FetchIPRoutine();
    engine::Routine Probe(std::string address, bool* answered);
    // Logs the reply and runs it; false for a web error (the caller reconnects).
    bool TakePostResponse(const platform::HttpResponse& response, bool* dropped);
    static void ShowReconnecting(bool show);
    // The network services; a missing one is an error that ends the routine asking for it.
    static platform::HttpClient& Http();
    static platform::TcpClient& Tcp();

    int pendingSends_ = 0;
    int runningReplies_ = 0;
};

}  // namespace lumi
