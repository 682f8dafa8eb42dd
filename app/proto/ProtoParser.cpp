/*
 * Turns message records into protocol-buffers bytes and back from a schema read at run time, using
 * descriptors and dynamic messages in place of generated classes. A load has to succeed first: it
 * builds a fresh Schema and puts it in schema_, the state that encoding and decoding share.
 * Encoding finds the type by message name, takes the fields through JSON text to body bytes and
 * wraps those in a Packet; decoding unwraps the Packet and goes the same way back. Failures on
 * either path are logged and answered absent.
 */
#include "app/proto/ProtoParser.h"

#include <google/protobuf/compiler/parser.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/type_resolver.h>
#include <google/protobuf/util/type_resolver_util.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <utility>

#include "app/proto/tolvan_id_name_map.h"
#include "engine/base/log.h"
#include "engine/platform/file_utils.h"

namespace pb = google::protobuf;
using nlohmann::json;

namespace {

// The resolver is created with this prefix and urlOf builds type URLs with it; the two must agree,
// or the JSON conversions find no type.
constexpr const char* kTypeUrlPrefix = "type.googleapis.com";

void logFailure(const std::string& what) { engine::logError("ProtoParser: " + what); }

// The library writes its own diagnostics to stderr unless told otherwise; send them to our log.
void routeProtobufLog(pb::LogLevel level, const char* filename, int line, const std::string& message) {
    const std::string text = std::string("protobuf (") + filename + ":" + std::to_string(line) + "): " + message;
    switch (level) {
        case pb::LOGLEVEL_INFO: engine::logInfo(text); break;
        case pb::LOGLEVEL_WARNING: engine::logWarning(text); break;
        default: engine::logError(text); break;
    }
}

// The static initialiser runs once, however many parsers are constructed. The handler is global to
// the library, so it also receives messages from other protobuf use in the process.
void installLogRoute() {
    static const bool installed = [] {
        pb::SetLogHandler(&routeProtobufLog);
        return true;
    }();
    (void)installed;
}

// The converter quotes the offending value in its messages; a record can hold the session's
// keys or tokens, so only the field path and the expected type are kept.
std::string withoutValues(std::string text) {
    static constexpr std::string_view kFrom = "invalid value ";
    static constexpr std::string_view kTo = " for type";
    // For example, invalid value "abc" for type TYPE_INT32 becomes invalid value (hidden) for type
    // TYPE_INT32. The search goes on after the marker just handled, so the loop moves forward and
    // ends.
    for (std::size_t at = text.find(kFrom); at != std::string::npos; at = text.find(kFrom, at + kFrom.size())) {
        const std::size_t end = text.find(kTo, at + kFrom.size());
        if (end == std::string::npos) {
            // With no end marker the extent of the value is unknown, so the rest of the text is
            // cut off.
            text.erase(at + kFrom.size());
            break;
        }
        text.replace(at + kFrom.size(), end - at - kFrom.size(), "(hidden)");
    }
    return text;
}

class SchemaTextErrors : public pb::io::ErrorCollector {
public:
    explicit SchemaTextErrors(std::string file) : file_(std::move(file)) {}
    void AddError(int line, int column, const std::string& message) override {
        // The tokenizer counts lines and columns from 0; adding 1 gives the positions an editor
        // shows.
        logFailure(file_ + ":" + std::to_string(line + 1) + ":" + std::to_string(column + 1) + ": " + message);
    }
    // The parser's warnings are style advice (message names are the protocol's own, in lower
    // case with underscores), one per type at every start-up; they are dropped.
    void AddWarning(int, int, const std::string&) override {}

private:
    std::string file_;
};

class SchemaBuildErrors : public pb::DescriptorPool::ErrorCollector {
public:
    void AddError(const std::string& filename, const std::string& element, const pb::Message*, ErrorLocation,
                  const std::string& message) override {
        logFailure(filename + ": " + element + ": " + message);
    }
};

// Imports the schema may name that the library itself carries (google/protobuf/struct.proto
// and the other well-known types), copied with their own imports into `pool`.
void addBuiltInFile(pb::DescriptorPool& pool, const std::string& name) {
    // Two imports may share a dependency; a file already in the pool must not be built into it a
    // second time.
    if (pool.FindFileByName(name)) return;
    const pb::FileDescriptor* builtIn = pb::DescriptorPool::generated_pool()->FindFileByName(name);
    if (!builtIn) return;  // building the schema then reports the missing import
    // BuildFile needs a file's dependencies in the pool beforehand, so they are added depth first.
    for (int i = 0; i < builtIn->dependency_count(); ++i) addBuiltInFile(pool, builtIn->dependency(i)->name());
    pb::FileDescriptorProto proto;
    builtIn->CopyTo(&proto);
    pool.BuildFile(proto);
}

// A null field answers false, so load can pass the result of a failed lookup straight in.
bool isSingular(const pb::FieldDescriptor* field, pb::FieldDescriptor::Type type) {
    return field && field->type() == type && !field->is_repeated();
}

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A record's msgid: a number or its decimal text that fits 32 bits; 0 when the record has none.
std::optional<std::int32_t> msgidOf(const json& msg) {
    auto it = msg.find("msgid");
    // The 0 given here means "no id" throughout: nameFromIdMap does not look it up, and decode
    // leaves it out of the record.
    if (it == msg.end() || it->is_null()) return 0;
    std::int64_t value = 0;
    if (it->is_number_integer()) {
        // This test has to come before the signed read: 18446744073709551615 would turn into -1
        // there and pass the range check below.
        if (it->is_number_unsigned() && it->get<std::uint64_t>() > INT32_MAX) return std::nullopt;
        value = it->get<std::int64_t>();
    } else if (it->is_string()) {
        const auto& text = it->get_ref<const std::string&>();
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be the number: "12" gives 12, while "12a" stops early and is
        // refused, as are "" and " 12".
        if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<std::string> nameFromIdMap(std::int32_t msgid) {
    if (msgid == 0) return std::nullopt;
    auto name = tolvan_pb::nameForMsgid(json(msgid));
    if (!name) return std::nullopt;
    return std::string(*name);
}

}  // namespace

// One loaded schema. Members are destroyed in reverse order: the message factory and the type
// resolver before the pool whose descriptors they point into.
struct ProtoParser::Schema {
    pb::DescriptorPool pool;
    std::unique_ptr<pb::util::TypeResolver> resolver;
    pb::DynamicMessageFactory factory;
    std::string package;
    // This and the field pointers below belong to the pool. They are null until load fills them
    // in, and load refuses a schema in which one stays null, so encode and decode use them
    // unchecked.
    const pb::Descriptor* packet = nullptr;
    const pb::FieldDescriptor* msgid = nullptr;
    const pb::FieldDescriptor* msgname = nullptr;
    const pb::FieldDescriptor* body = nullptr;

    // With package "game", the name "login" becomes "game.login"; without a package it stays
    // "login".
    std::string qualified(std::string_view name) const {
        return package.empty() ? std::string(name) : package + "." + std::string(name);
    }
    const pb::Descriptor* typeOf(std::string_view msgname) const {
        if (msgname.empty()) return nullptr;
        return pool.FindMessageTypeByName(qualified(msgname));
    }
    static std::string urlOf(const pb::Descriptor* type) {
        return std::string(kTypeUrlPrefix) + "/" + type->full_name();
    }
    // The factory owns the prototype and the caller owns the new message, which must be gone
    // before this Schema is destroyed.
    std::unique_ptr<pb::Message> make(const pb::Descriptor* type) {
        return std::unique_ptr<pb::Message>(factory.GetPrototype(type)->New());
    }
};

ProtoParser& ProtoParser::sharedProtoParser() {
    static ProtoParser parser;
    return parser;
}

ProtoParser::ProtoParser() { installLogRoute(); }

// Defined here and not in the header because unique_ptr needs the complete Schema type to delete
// it.
ProtoParser::~ProtoParser() = default;

// Everything is built in a local Schema and schema_ is assigned as the last step, so an early
// return leaves the previous schema working.
bool ProtoParser::load(const std::string& path) {
    const std::string text = engine::FileUtils::instance().getStringFromFile(path);
    if (text.empty()) {
        logFailure("no schema text in " + path);
        return false;
    }
    const std::string fileName = fileNameOf(path);

    pb::FileDescriptorProto file;
    {
        SchemaTextErrors errors(fileName);
        pb::io::ArrayInputStream input(text.data(), static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX)));
        pb::io::Tokenizer tokenizer(&input, &errors);
        pb::compiler::Parser parser;
        parser.RecordErrorsTo(&errors);
        if (!parser.Parse(&tokenizer, &file)) {
            logFailure("schema " + path + " does not parse; the schema loaded before stays in use");
            return false;
        }
    }
    // Parsing text leaves the descriptor's file name unset. The pool files the schema under this
    // name and build errors quote it.
    file.set_name(fileName);

    auto schema = std::make_unique<Schema>();
    // Imports go in before the schema itself, since building it resolves them from the pool. One
    // that the library does not carry makes the build below fail.
    for (const std::string& import : file.dependency()) addBuiltInFile(schema->pool, import);
    SchemaBuildErrors errors;
    const pb::FileDescriptor* built = schema->pool.BuildFileCollectingErrors(file, &errors);
    if (!built) {
        logFailure("schema " + path + " does not build; the schema loaded before stays in use");
        return false;
    }
    // The package must be set before the lookup of Packet, because typeOf puts it in front of the
    // name.
    schema->package = built->package();
    schema->packet = schema->typeOf("Packet");
    if (schema->packet) {
        schema->msgid = schema->packet->FindFieldByName("msgid");
        schema->msgname = schema->packet->FindFieldByName("msgname");
        schema->body = schema->packet->FindFieldByName("body");
    }
    // Encoding and decoding reach these fields through typed reflection calls such as SetInt32,
    // which abort on a field of another type or a repeated one. Checking here keeps such a schema
    // out. Field numbers are not compared.
    if (!isSingular(schema->msgid, pb::FieldDescriptor::TYPE_INT32) ||
        !isSingular(schema->msgname, pb::FieldDescriptor::TYPE_STRING) ||
        !isSingular(schema->body, pb::FieldDescriptor::TYPE_BYTES)) {
        logFailure("schema " + path +
                   " lacks the envelope Packet { int32 msgid; string msgname; bytes body; }; the schema loaded before "
                   "stays in use");
        return false;
    }
    // The resolver keeps a pointer to the pool. That stays valid after the move below, since the
    // Schema is on the heap and just its owner changes.
    schema->resolver.reset(pb::util::NewTypeResolverForDescriptorPool(kTypeUrlPrefix, &schema->pool));
    // This frees the previous schema with its pool and factory, so no descriptor or message taken
    // from it may be kept across a load.
    schema_ = std::move(schema);
    engine::logInfo("ProtoParser: loaded " + path + " (" + std::to_string(built->message_type_count()) + " types)");
    return true;
}

std::optional<std::string> ProtoParser::typeNameOf(std::string_view msgname) const {
    if (!schema_) return std::nullopt;
    const pb::Descriptor* type = schema_->typeOf(msgname);
    if (!type) return std::nullopt;
    return type->full_name();
}

std::optional<std::string> ProtoParser::encode(const json& msg) const {
    if (!schema_) {
        logFailure("encode without a loaded schema");
        return std::nullopt;
    }
    if (!msg.is_object()) {
        logFailure("encode: the message is not a record");
        return std::nullopt;
    }
    const std::optional<std::int32_t> msgid = msgidOf(msg);
    if (!msgid) {
        logFailure("encode: msgid is not a 32-bit number");
        return std::nullopt;
    }
    std::optional<std::string> name;
    // A non-empty text msgname wins over the id. A missing, empty or non-text one falls back to
    // the id map, which has no answer for id 0.
    if (auto it = msg.find("msgname"); it != msg.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
        name = it->get<std::string>();
    else
        name = nameFromIdMap(*msgid);
    if (!name) {
        logFailure("encode: the message has no name (msgid " + std::to_string(*msgid) + ")");
        return std::nullopt;
    }
    const pb::Descriptor* type = schema_->typeOf(*name);
    if (!type) {
        logFailure("encode: the schema has no type for " + *name);
        return std::nullopt;
    }

    // Works on a copy, as the caller's record is const. The two keys travel in the envelope; left
    // in, they would count as unknown fields, which the converter refuses by default, for a type
    // that does not declare them.
    json fields = msg;
    fields.erase("msgid");
    fields.erase("msgname");
    std::string fieldsText;
    try {
        // dump throws on text that is not UTF-8; catching it here keeps the promise that bad input
        // is answered absent.
        fieldsText = fields.dump();
    } catch (const json::exception&) {
        logFailure("encode: " + *name + " holds text that is not UTF-8");
        return std::nullopt;
    }
    std::string body;
    const pb::util::Status status =
        pb::util::JsonToBinaryString(schema_->resolver.get(), Schema::urlOf(type), fieldsText, &body);
    if (!status.ok()) {
        logFailure("encode: " + *name + " does not fit its type: " + withoutValues(std::string(status.message())));
        return std::nullopt;
    }

    std::unique_ptr<pb::Message> envelope = schema_->make(schema_->packet);
    const pb::Reflection* reflection = envelope->GetReflection();
    reflection->SetInt32(envelope.get(), schema_->msgid, *msgid);
    reflection->SetString(envelope.get(), schema_->msgname, *name);
    reflection->SetString(envelope.get(), schema_->body, std::move(body));
    std::string out;
    if (!envelope->SerializeToString(&out)) {
        logFailure("encode: the Packet of " + *name + " does not serialise");
        return std::nullopt;
    }
    return out;
}

std::optional<json> ProtoParser::decode(const char* bin, std::size_t len) const {
    if (!schema_) {
        logFailure("decode without a loaded schema");
        return std::nullopt;
    }
    // ParseFromArray takes an int length, so a larger size would be garbled by the cast. A null
    // pointer is accepted with length 0 and parsed as an empty Packet.
    if (len > static_cast<std::size_t>(INT_MAX) || (!bin && len != 0)) {
        logFailure("decode: " + std::to_string(len) + " bytes cannot be a Packet");
        return std::nullopt;
    }
    std::unique_ptr<pb::Message> envelope = schema_->make(schema_->packet);
    if (!envelope->ParseFromArray(bin, static_cast<int>(len))) {
        logFailure("decode: " + std::to_string(len) + " bytes are not a Packet");
        return std::nullopt;
    }
    const pb::Reflection* reflection = envelope->GetReflection();
    const std::int32_t msgid = reflection->GetInt32(*envelope, schema_->msgid);
    std::string name = reflection->GetString(*envelope, schema_->msgname);
    // The map is asked just when the envelope has no name. An id it does not know leaves the name
    // empty, so the one check below covers both cases.
    if (name.empty()) name = nameFromIdMap(msgid).value_or("");
    if (name.empty()) {
        logFailure("decode: the Packet names no message (msgid " + std::to_string(msgid) + ")");
        return std::nullopt;
    }
    const pb::Descriptor* type = schema_->typeOf(name);
    if (!type) {
        logFailure("decode: the schema has no type for " + name);
        return std::nullopt;
    }

    // Parsing first checks the bytes with the library's hardened reader; the JSON mapping then
    // only ever sees a well-formed message.
    std::unique_ptr<pb::Message> body = schema_->make(type);
    if (!body->ParseFromString(reflection->GetString(*envelope, schema_->body))) {
        logFailure("decode: the body of " + name + " does not parse");
        return std::nullopt;
    }
    body->DiscardUnknownFields();  // fields of a newer schema than ours
    pb::util::JsonPrintOptions options;
    // By default the printer writes lowerCamelCase, so a field player_id would arrive as playerId
    // and not under the schema's own name.
    options.preserve_proto_field_names = true;
    std::string fieldsText;
    // The message is serialised again, not passed on as the received bytes, so that the fields
    // discarded above stay out of the mapping.
    const pb::util::Status status = pb::util::BinaryToJsonString(schema_->resolver.get(), Schema::urlOf(type),
                                                                 body->SerializeAsString(), &fieldsText, options);
    if (!status.ok()) {
        logFailure("decode: the body of " + name +
                   " does not map to a record: " + withoutValues(std::string(status.message())));
        return std::nullopt;
    }
    // With exceptions off, text that does not parse gives a discarded value, which is not an
    // object either, so one check handles both failures.
    json record = json::parse(fieldsText, nullptr, false);
    if (!record.is_object()) {
        logFailure("decode: the body of " + name + " does not map to a record");
        return std::nullopt;
    }
    // Written after the body's fields, so the envelope's name and id replace body fields with the
    // same keys.
    record["msgname"] = name;
    if (msgid != 0) record["msgid"] = msgid;
    return record;
}
