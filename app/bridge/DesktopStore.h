#pragma once
// The desktop's stand-in for the phone's Google Play billing: a static-method bridge that answers the
// calls of "com/morvel/lib/GoogleServiceHelper" and passes every other call to the bridge it
// replaced. It runs when the configuration's `deployment.desktop_store` is true; the purchase driver
// then takes the Android road on the desktop.
//
// It answers on a later frame, through a job of the current run's scheduler (a soft restart drops
// answers still pending). Billing starts ("1") only for the public key of its own key pair
// (`deployment.desktop_store_key_file`, a PEM private key). A purchase is answered with a record
// (unique "orderId", "productId", "purchaseToken", "purchaseTime", the payload) and its signature over
// the exact record text (RSA PKCS#1 v1.5 with SHA-256, Base64), joined by "@@@". A purchase stays
// owned until it is consumed: the owned ones are kept in a file of the writable folder, redelivered
// through the purchase callback of `init_goods` at every start, and a product that is owned cannot be
// bought again ("0"). The outcome of each coming `buy` can be scripted (see Step).
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/bridge/StaticBridge.h"

class ConfigTable;

namespace bridge {

class DesktopStore final : public StaticBridge {
public:
    // What the next `buy` does.
    enum class Step {
        Success,      // paid: the record and its signature
        Cancel,       // "0"
        NoAnswer,     // the call succeeds and no answer ever comes
        FailingCall,  // the bridge call itself fails
        NoSignature,  // paid, answered with the record alone (no "@@@")
        Duplicate,    // paid, and the answer is delivered twice
    };
    struct Scripted {
        Step step = Step::Success;
        int delayMs = 0;  // how long the answer takes; 0: the next frame
    };
    struct Settings {
        std::string keyFile;    // PEM private key of the store's key pair
        std::string stateFile;  // where the owned purchases are kept
        std::string packageName;
    };
    struct Purchase {
        std::string record;
        std::string signature;
        std::string productId;
        std::string orderId;
    };

    DesktopStore(std::shared_ptr<StaticBridge> inner, Settings settings);

    BridgeResult callJava(const std::string& classPath, const std::string& method, const BridgeArgs& args,
                          const std::string& signature) override;
    BridgeResult callObjC(const std::string& className, const std::string& method,
                          const std::optional<NamedArgs>& args) override;

    // Queues the outcome of a coming `buy`; once the queue is empty every purchase succeeds.
    void script(Scripted step);
    // Reads a script text: steps separated by ",", each "success", "cancel", "no-answer", "fail",
    // "no-signature" or "duplicate", optionally followed by "@" and a delay in milliseconds. False
    // (logged, nothing queued) for an unknown step.
    bool scriptText(std::string_view text);
    // Takes new settings (a new run's configuration) and reads the key and the owned purchases again.
    void configure(Settings settings);

    // The owned purchases, oldest first.
    const std::vector<Purchase>& owned() const { return owned_; }
    // The Base64 X.509 public key of the key pair; empty when the key file could not be read.
    const std::string& publicKey() const { return publicKey_; }
    const std::shared_ptr<StaticBridge>& inner() const { return inner_; }

private:
    BridgeResult initIap(const BridgeArgs& args);
    BridgeResult initGoods(const BridgeArgs& args);
    BridgeResult buy(const BridgeArgs& args);
    BridgeResult consume(const BridgeArgs& args);
    // Runs `answer` on a later frame of the current run.
    void later(std::function<void()> answer, int delayMs = 0);
    std::optional<Purchase> makePurchase(const std::string& sku, const std::string& payload);
    void load();
    void save() const;

    std::shared_ptr<StaticBridge> inner_;
    Settings settings_;
    std::string publicKey_;
    std::string privateKeyPem_;
    std::vector<Purchase> owned_;
    std::deque<Scripted> script_;
    std::uint64_t nextOrder_ = 1;
};

// Installs the stand-in in front of the current bridge when `deployment.desktop_store` is true (an
// installed one takes the run's settings), and takes it away when it is false.
void useDesktopStore(const ConfigTable& config);
// The installed stand-in, if any.
std::shared_ptr<DesktopStore> installedDesktopStore();

// The Base64 X.509 SubjectPublicKeyInfo of a PEM private key; empty when it cannot be read.
std::string publicKeyOfPrivatePem(const std::string& pem);
// RSA PKCS#1 v1.5 SHA-256 signature of `text`, Base64; empty when signing fails.
std::string signText(const std::string& privatePem, const std::string& text);

}  // namespace bridge
