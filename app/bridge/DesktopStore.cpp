/*
 * Plays the part of the Java billing helper on a desktop: it wraps another bridge, handles the
 * calls for the Google service class itself and passes the others on. A purchase is a JSON record
 * signed with the configured private key; it stays owned, in memory and in a state file, until it
 * is consumed, and each start of the goods delivers it again. Callbacks are answered later through
 * the current run's scheduler, never inside the call. A queue of scripted steps, one taken by each
 * buy, can make purchases fail, stay unanswered or arrive twice.
 */
#include "app/bridge/DesktopStore.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/AppConfig.h"
#include "app/Global.h"
#include "app/bridge/GoogleServiceHelper.h"
#include "app/world/manager/SchedulerManager.h"
#include "engine/base/log.h"
#include "engine/platform/file_utils.h"

namespace bridge {
namespace {

constexpr const char* kStateFileName = "desktop_store.json";
constexpr const char* kDefaultPackage = "com.morvel.lumatide";

std::string base64(const unsigned char* data, std::size_t size) {
    // Base64 turns every started group of 3 bytes into 4 characters, so 256 bytes need 344. The
    // encoder also writes a closing zero, which falls on the string's own terminator and is not in
    // the returned count.
    std::string out(4 * ((size + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out;
}

// The caller owns the returned key and has to free it; null means that the text gave no private
// key.
EVP_PKEY* readPrivateKey(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return nullptr;
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return key;
}

std::string randomHex(std::size_t digits) {
    static std::random_device device;
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < digits; ++i) out += kHex[device() % 16];
    return out;
}

// An absent argument and one of another type look the same to the caller: no text.
std::optional<std::string> textArg(const BridgeArgs& args, std::size_t index) {
    if (index >= args.size()) return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&args[index])) return *text;
    return std::nullopt;
}

// Gives an empty callback when there is none at that place, which is why the scheduled answers
// test theirs before calling it.
BridgeCallback callbackArg(const BridgeArgs& args, std::size_t index) {
    if (index >= args.size()) return {};
    if (const auto* callback = std::get_if<BridgeCallback>(&args[index])) return *callback;
    return {};
}

BridgeResult refused(const std::string& why) { return {false, why, std::nullopt}; }
BridgeResult done() { return {true, "", std::nullopt}; }

// Without the signature the "@@@" separator is left out too, so the answer is the bare record.
std::string answerOf(const DesktopStore::Purchase& purchase, bool withSignature) {
    return withSignature ? purchase.record + "@@@" + purchase.signature : purchase.record;
}

}  // namespace

std::string publicKeyOfPrivatePem(const std::string& pem) {
    EVP_PKEY* key = readPrivateKey(pem);
    if (!key) return {};
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_PUBKEY allocates the buffer itself, so it has to be released with
    // OPENSSL_free. The result is the DER form of the public half, as one line of Base64 without
    // PEM header lines.
    const int size = i2d_PUBKEY(key, &der);
    std::string out = size > 0 ? base64(der, static_cast<std::size_t>(size)) : std::string();
    OPENSSL_free(der);
    EVP_PKEY_free(key);
    return out;
}

// Gives the Base64 of a SHA-256 signature over the exact bytes of the text, or an empty string
// when any step fails.
std::string signText(const std::string& privatePem, const std::string& text) {
    EVP_PKEY* key = readPrivateKey(privatePem);
    if (!key) return {};
    std::string out;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::size_t size = 0;
    // The first EVP_DigestSign has no output buffer and only reports the largest size a signature
    // can take. The second writes it and sets the real size, which may be smaller, so the encoding
    // goes by size and not by the buffer's length.
    if (context && EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
        EVP_DigestSign(context, nullptr, &size, reinterpret_cast<const unsigned char*>(text.data()), text.size()) ==
            1) {
        std::string signature(size, '\0');
        if (EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                           reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 1)
            out = base64(reinterpret_cast<const unsigned char*>(signature.data()), size);
    }
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return out;
}

DesktopStore::DesktopStore(std::shared_ptr<StaticBridge> inner, Settings settings) : inner_(std::move(inner)) {
    configure(std::move(settings));
}

// Also called on a store already in use: it replaces the settings and the key and reads the owned
// purchases anew, but leaves the queued script steps alone.
void DesktopStore::configure(Settings settings) {
    settings_ = std::move(settings);
    if (settings_.packageName.empty()) settings_.packageName = kDefaultPackage;
    std::ifstream file(settings_.keyFile);
    std::stringstream pem;
    pem << file.rdbuf();
    privateKeyPem_ = pem.str();
    // An empty public key doubles as the sign that billing is off: initIap then answers "0" and
    // makePurchase refuses. A key file that cannot be opened ends here as well, as it reads as
    // empty text.
    publicKey_ = publicKeyOfPrivatePem(privateKeyPem_);
    if (publicKey_.empty())
        engine::logError("desktop store: the key file " + settings_.keyFile +
                         " holds no private key; billing stays off");
    load();
}

BridgeResult DesktopStore::callJava(const std::string& classPath, const std::string& method, const BridgeArgs& args,
                                    const std::string& signature) {
    if (classPath != GoogleServiceHelper::kClass) return inner_->callJava(classPath, method, args, signature);
    if (method == "init_iap") return initIap(args);
    if (method == "init_goods") return initGoods(args);
    if (method == "buy") return buy(args);
    if (method == "consume") return consume(args);
    if (method == "getPrice" || method == "getPriceDetail") return {true, "", std::string()};
    if (method == "login" || method == "logout" || method == "restart") return done();
    // An unknown method counts as a failed call, so a name that does not match shows up at the
    // caller.
    return refused("the desktop store has no method " + method);
}

BridgeResult DesktopStore::callObjC(const std::string& className, const std::string& method,
                                    const std::optional<NamedArgs>& args) {
    return inner_->callObjC(className, method, args);
}

BridgeResult DesktopStore::initIap(const BridgeArgs& args) {
    BridgeCallback callback = callbackArg(args, 0);
    // An absent argument compares unequal and a missing key is ruled out first, so "1" needs two
    // equal texts that are not empty.
    const bool keyMatches = !publicKey_.empty() && textArg(args, 1) == publicKey_;
    if (!keyMatches) engine::logWarning("desktop store: billing was started with another public key");
    later([callback, keyMatches] {
        if (callback) callback(keyMatches ? "1" : "0");
    });
    return done();
}

BridgeResult DesktopStore::initGoods(const BridgeArgs& args) {
    BridgeCallback purchases = callbackArg(args, 1);
    // Redelivery removes nothing: a purchase comes back on each call until consume takes it out.
    // The answer is built now, so later changes to the owned list cannot affect it.
    for (const Purchase& purchase : owned_) {
        engine::logInfo("desktop store: redelivering order " + purchase.orderId);
        later([purchases, answer = answerOf(purchase, true)] {
            if (purchases) purchases(answer);
        });
    }
    return done();
}

BridgeResult DesktopStore::buy(const BridgeArgs& args) {
    const std::string sku = textArg(args, 0).value_or("");
    const std::string payload = textArg(args, 1).value_or("");
    BridgeCallback callback = callbackArg(args, 2);
    Scripted next;
    // A step is used up by this call even if the purchase is then refused, for example because the
    // product is already owned.
    if (!script_.empty()) {
        next = script_.front();
        script_.pop_front();
    }
    // Here the call itself fails and the callback is never used. NoAnswer differs: the call
    // succeeds, but nothing is bought and no answer follows.
    if (next.step == Step::FailingCall) return refused("scripted failure");
    if (next.step == Step::NoAnswer) return done();
    std::vector<std::string> answers;
    if (next.step == Step::Cancel) {
        answers.push_back("0");
    } else if (auto purchase = makePurchase(sku, payload)) {
        // With NoSignature the purchase is still signed, owned and saved; only this answer lacks
        // the signature, and a redelivery carries it.
        answers.push_back(answerOf(*purchase, next.step != Step::NoSignature));
        // A duplicate is the same text sent twice for one order, not a second purchase.
        if (next.step == Step::Duplicate) answers.push_back(answers.back());
    } else {
        answers.push_back("0");
    }
    for (const std::string& answer : answers)
        later(
            [callback, answer] {
                if (callback) callback(answer);
            },
            next.delayMs);
    return done();
}

std::optional<DesktopStore::Purchase> DesktopStore::makePurchase(const std::string& sku, const std::string& payload) {
    if (sku.empty() || publicKey_.empty()) {
        engine::logWarning("desktop store: no product or no key; the purchase fails");
        return std::nullopt;
    }
    // A product can be owned only once at a time, which lets consume find a purchase by its
    // product alone.
    for (const Purchase& purchase : owned_) {
        if (purchase.productId == sku) {
            engine::logWarning("desktop store: " + sku + " is owned and not consumed yet; the purchase fails");
            return std::nullopt;
        }
    }
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    Purchase purchase;
    // Gives a form such as GPA.3f2a-09bc-77d1-5. The counter at the end keeps orders apart even if
    // the random digits repeat, and it is stored in the state file along with the purchases.
    purchase.orderId =
        "GPA." + randomHex(4) + "-" + randomHex(4) + "-" + randomHex(4) + "-" + std::to_string(nextOrder_++);
    purchase.productId = sku;
    const nlohmann::json record = {{"orderId", purchase.orderId},
                                   {"packageName", settings_.packageName},
                                   {"productId", sku},
                                   {"purchaseTime", now},
                                   {"purchaseState", 0},
                                   {"developerPayload", payload},
                                   {"purchaseToken", randomHex(40)}};
    // The signature covers exactly this text. It is kept and delivered as a string, because
    // writing the JSON again with any difference would no longer match the signature.
    purchase.record = record.dump();
    purchase.signature = signText(privateKeyPem_, purchase.record);
    if (purchase.signature.empty()) {
        engine::logError("desktop store: signing failed; the purchase fails");
        return std::nullopt;
    }
    // The purchase is owned and saved before its answer is scheduled, so if the answer gets lost,
    // initGoods can still deliver it.
    owned_.push_back(purchase);
    save();
    return purchase;
}

BridgeResult DesktopStore::consume(const BridgeArgs& args) {
    const std::string sku = textArg(args, 0).value_or("");
    BridgeCallback callback = callbackArg(args, 1);
    bool consumed = false;
    // Erasing makes the iterator invalid, so the order is logged before it and the loop is left
    // after it. A product that is not owned is answered with "0", though the call itself succeeds.
    for (auto it = owned_.begin(); it != owned_.end(); ++it) {
        if (it->productId == sku) {
            engine::logInfo("desktop store: consumed order " + it->orderId);
            owned_.erase(it);
            consumed = true;
            save();
            break;
        }
    }
    later([callback, consumed] {
        if (callback) callback(consumed ? "1" : "0");
    });
    return done();
}

// Schedules one answer on the current run's scheduler. Without a run the answer is dropped, but an
// owned purchase stays in the list for a later redelivery.
void DesktopStore::later(std::function<void()> answer, int delayMs) {
    if (!Global::hasCurrent() || !global().schedulerMgr) {
        engine::logWarning("desktop store: no run to answer in; the answer is dropped");
        return;
    }
    // Held weakly, as the scheduler keeps the job and a strong pointer inside the job would keep
    // the scheduler alive in turn.
    std::weak_ptr<SchedulerManager> scheduler = global().schedulerMgr;
    // The job needs its own handle, which is known only once register_ has returned, so both sides
    // share this box and it is filled afterwards.
    auto handle = std::make_shared<int>(0);
    *handle = global().schedulerMgr->register_(
        [scheduler, handle, answer = std::move(answer)](float, std::int64_t) {
            // The job takes itself off the scheduler before it answers, so the answer is given
            // once.
            if (auto s = scheduler.lock()) s->unregister(*handle);
            answer();
        },
        delayMs, true);
}

void DesktopStore::script(Scripted step) { script_.push_back(step); }

// Reads steps such as "success,cancel@500": a success with the default delay, then a cancel after
// 500 ms. The steps are collected first and queued only when the whole text is good, so a bad one
// leaves the queue as it was.
bool DesktopStore::scriptText(std::string_view text) {
    std::vector<Scripted> steps;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        std::string item(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        // After the last item the start moves past the text's end, which stops the loop; adding 1
        // to npos would wrap round to 0 and begin again. The empty item after a closing comma is
        // skipped.
        start = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
        if (item.empty()) continue;
        Scripted step;
        if (const auto at = item.find('@'); at != std::string::npos) {
            try {
                // stoi reads the leading number, so "@200ms" also gives 200; text without a
                // number, or one too large for an int, throws and refuses the script.
                step.delayMs = std::stoi(item.substr(at + 1));
            } catch (const std::exception&) {
                engine::logError("desktop store: the script step " + item + " has no delay in milliseconds");
                return false;
            }
            // Cuts off the delay once it is read, leaving the bare name for the comparison.
            item.resize(at);
        }
        static const std::pair<const char*, Step> kNames[] = {
            {"success", Step::Success},          {"cancel", Step::Cancel},
            {"no-answer", Step::NoAnswer},       {"fail", Step::FailingCall},
            {"no-signature", Step::NoSignature}, {"duplicate", Step::Duplicate}};
        bool known = false;
        for (const auto& [name, kind] : kNames) {
            if (item == name) {
                step.step = kind;
                known = true;
            }
        }
        if (!known) {
            engine::logError("desktop store: unknown script step " + item);
            return false;
        }
        steps.push_back(step);
    }
    for (const Scripted& step : steps) script(step);
    return true;
}

void DesktopStore::load() {
    owned_.clear();
    std::ifstream file(settings_.stateFile);
    if (!file) return;
    // Parsing without exceptions turns broken text into a discarded value, which is not an object
    // and so is caught by the next check.
    const nlohmann::json state = nlohmann::json::parse(file, nullptr, false);
    if (!state.is_object()) {
        engine::logError("desktop store: " + settings_.stateFile + " is damaged; no owned purchases are read");
        return;
    }
    nextOrder_ = state.value("next", std::uint64_t{1});
    for (const auto& item : state.value("owned", nlohmann::json::array())) {
        if (!item.is_object()) continue;
        Purchase purchase{item.value("record", ""), item.value("signature", ""), item.value("productId", ""),
                          item.value("orderId", "")};
        // An entry without a record has nothing to deliver and is skipped.
        if (!purchase.record.empty()) owned_.push_back(std::move(purchase));
    }
}

void DesktopStore::save() const {
    nlohmann::json owned = nlohmann::json::array();
    for (const Purchase& p : owned_)
        owned.push_back(
            {{"record", p.record}, {"signature", p.signature}, {"productId", p.productId}, {"orderId", p.orderId}});
    // The state goes to a side file first, so a write that fails here returns with the old file
    // untouched. The inner block closes the stream before the rename, as Windows may refuse to
    // move an open file.
    const std::string temporary = settings_.stateFile + ".new";
    {
        std::ofstream file(temporary, std::ios::trunc);
        file << nlohmann::json{{"next", nextOrder_}, {"owned", owned}}.dump();
        if (!file) {
            engine::logError("desktop store: cannot write " + temporary);
            return;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, settings_.stateFile, error);
    if (error) engine::logError("desktop store: cannot replace " + settings_.stateFile + ": " + error.message());
}

// Null when no bridge is installed or when it is of another kind.
std::shared_ptr<DesktopStore> installedDesktopStore() {
    return std::dynamic_pointer_cast<DesktopStore>(installedStaticBridge());
}

void useDesktopStore(const ConfigTable& config) {
    std::shared_ptr<DesktopStore> store = installedDesktopStore();
    if (!config.getBool("desktop_store", false)) {
        // Switching the setting off puts the wrapped bridge back in place of the store.
        if (store) setStaticBridge(store->inner());
        return;
    }
    DesktopStore::Settings settings{config.getString("desktop_store_key_file"),
                                    engine::FileUtils::instance().getWritablePath() + kStateFileName,
                                    config.getString("store_package_id", kDefaultPackage)};
    // An installed store is set up again instead of being wrapped in a second one, and it keeps
    // what is left of its script.
    if (store) {
        store->configure(std::move(settings));
        return;
    }
    // A new stand-in: the process's first run with it takes the configured script.
    store = std::make_shared<DesktopStore>(installedStaticBridge(), std::move(settings));
    setStaticBridge(store);
    if (const std::string script = config.getString("desktop_store_script"); !script.empty()) store->scriptText(script);
}

}  // namespace bridge
