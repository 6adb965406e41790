#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lumi::server {

// One app installation known to the push service. The secret is kept only as its hash.
struct PushInstallation {
    std::string id;
    std::string secretHash;
    std::map<std::string, std::string> tags;
    std::int64_t lastSeen = 0;  // seconds since the epoch
};

// One notification waiting for an installation's acknowledgement.
struct PushNotice {
    std::string id;
    std::string installation;
    std::string body;
    std::string data;  // a JSON object of texts
    std::int64_t createdAt = 0;  // seconds since the epoch
};

// Where the push service keeps its installations and undelivered notifications. Each call is
// durable when it returns; calls come from one thread at a time (the service holds its lock).
class PushStore {
public:
    virtual ~PushStore() = default;

    virtual std::vector<PushInstallation> LoadInstallations() = 0;
    // Notifications created at or after `notBefore`, oldest first; older ones are deleted.
    virtual std::vector<PushNotice> LoadNotices(std::int64_t notBefore) = 0;

    virtual void AddInstallation(const PushInstallation& installation) = 0;
    virtual void SaveTags(const std::string& installation, const std::map<std::string, std::string>& tags) = 0;
    virtual void SaveLastSeen(const std::vector<std::pair<std::string, std::int64_t>>& seen) = 0;
    // All in one transaction: a push to every installation is kept whole or not at all. The
    // (installation, id) pairs in `alsoRemove` go in the same commit.
    virtual void AddNotices(const std::vector<PushNotice>& notices,
                            const std::vector<std::pair<std::string, std::string>>& alsoRemove) = 0;
    // (installation, notification id) pairs, in one transaction.
    virtual void RemoveNotices(const std::vector<std::pair<std::string, std::string>>& which) = 0;
    virtual void RemoveNoticesBefore(std::int64_t notBefore) = 0;
};

}  // namespace lumi::server
