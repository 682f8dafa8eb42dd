/*
 * Encodes a JSON message as a protobuf Packet, using a .proto schema that is parsed at run time
 * instead of generated classes. load builds the descriptors and checks the shape of Packet; encode
 * relies on that check when it fills the fields through reflection. A message passes through two
 * layers: its fields become a dynamic message of the type it names, and the bytes of that become
 * the Packet's body. encodeProtobufBody does this with one schema shared by the process, loaded on
 * first use.
 */
#include "game_server/lib/protobuf_body.h"

#include <google/protobuf/compiler/importer.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor_database.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/util/json_util.h>

#include <cstdint>

#include "game_server/lib/message_catalogue.h"

namespace game_server {
namespace {

namespace pb = google::protobuf;

class FileErrors : public pb::compiler::MultiFileErrorCollector {
 public:
  void AddError(const std::string& file, int line, int column, const std::string& message) override {
    if (!text.empty()) {
      text += "; ";
    }
    text += file + ":" + std::to_string(line + 1) + ":" + std::to_string(column + 1) + ": " + message;
  }
  std::string text;
};

class PoolErrors : public pb::DescriptorPool::ErrorCollector {
 public:
  void AddError(const std::string& file, const std::string& element, const pb::Message*, ErrorLocation,
                const std::string& message) override {
    if (!text.empty()) {
      text += "; ";
    }
    text += file + " " + element + ": " + message;
  }
  std::string text;
};

// The result is always false, so load can return it directly; encode ignores it and returns
// nullopt itself.
bool fail(std::string* error, std::string text) {
  if (error) {
    *error = std::move(text);
  }
  return false;
}

}  // namespace

// The schema's files come from its folder; the well-known types it imports come from the ones
// compiled into the library. Members go in reverse: factory, pool, then the databases under it.
struct ProtobufSchema::Loaded {
  pb::compiler::DiskSourceTree tree;
  FileErrors fileErrors;
  pb::compiler::SourceTreeDescriptorDatabase files{&tree};
  pb::DescriptorPoolDatabase builtIn{*pb::DescriptorPool::generated_pool()};
  // The schema's folder is searched first and the built-in types second.
  pb::MergedDescriptorDatabase merged{&files, &builtIn};
  PoolErrors poolErrors;
  pb::DescriptorPool pool{&merged, &poolErrors};
  pb::DynamicMessageFactory factory{&pool};
  std::string package;
  const pb::Descriptor* packet = nullptr;

  const pb::Descriptor* type(const std::string& name) const {
    // With package "game", the name Packet is looked up as "game.Packet". The pool owns the
    // descriptor, so it lives as long as this Loaded.
    return pool.FindMessageTypeByName(package.empty() ? name : package + "." + name);
  }
};

// Defined here, where Loaded is a complete type, because the unique_ptr needs that to delete it.
ProtobufSchema::ProtobufSchema() = default;
ProtobufSchema::~ProtobufSchema() = default;

bool ProtobufSchema::load(const std::filesystem::path& file, std::string* error) {
  // Built aside and moved into loaded_ at the very end, so a failed load keeps the schema already
  // in use.
  auto loaded = std::make_unique<Loaded>();
  // The schema and its imports are found relative to this folder, hence the bare file name in the
  // lookup.
  loaded->tree.MapPath("", file.parent_path().string());
  // Must come before the lookup, which is what parses the file; otherwise its syntax errors would
  // go unrecorded.
  loaded->files.RecordErrorsTo(&loaded->fileErrors);
  const pb::FileDescriptor* schema = loaded->pool.FindFileByName(file.filename().string());
  if (!schema) {
    return fail(error,
                "schema " + file.string() + " does not load: " + loaded->fileErrors.text + loaded->poolErrors.text);
  }
  loaded->package = schema->package();
  loaded->packet = loaded->type("Packet");
  const auto field = [&](const char* name, pb::FieldDescriptor::Type type, int number) {
    const pb::FieldDescriptor* f = loaded->packet ? loaded->packet->FindFieldByName(name) : nullptr;
    // Reflection aborts the process when a setter does not fit the field's type, so encode needs
    // these types settled here. A missing Packet fails this check too.
    return f && f->type() == type && f->number() == number && !f->is_repeated();
  };
  if (!field("msgid", pb::FieldDescriptor::TYPE_INT32, 1) || !field("msgname", pb::FieldDescriptor::TYPE_STRING, 2) ||
      !field("body", pb::FieldDescriptor::TYPE_BYTES, 3)) {
    return fail(error,
                "schema " + file.string() + " has no Packet { int32 msgid = 1; string msgname = 2; bytes body = 3; }");
  }
  loaded_ = std::move(loaded);
  return true;
}

std::optional<std::string> ProtobufSchema::encode(const nlohmann::json& message, std::string* error) const {
  if (!loaded_) {
    fail(error, "no schema loaded");
    return std::nullopt;
  }
  if (!message.is_object()) {
    fail(error, "a message is an object");
    return std::nullopt;
  }
  const std::optional<long long> id = messageIdOf(message);
  // Guards the cast to 32 bits further down: 2147483647 passes and 2147483648 is refused.
  if (id && (*id < INT32_MIN || *id > INT32_MAX)) {
    fail(error, "msgid " + std::to_string(*id) + " does not fit 32 bits");
    return std::nullopt;
  }
  const auto named = message.find("msgname");
  std::string name = named != message.end() && named->is_string() ? named->get<std::string>() : "";
  // Here msgname comes first and the id is the fallback, the reverse of deliveredName. A message
  // with only msgid 4 is encoded as user_login_c2s.
  if (name.empty() && id) {
    name = std::string(messageNameForId(*id).value_or(""));
  }
  const pb::Descriptor* type = name.empty() ? nullptr : loaded_->type(name);
  if (!type) {
    fail(error, "the schema has no type for \"" + name + "\"");
    return std::nullopt;
  }

  nlohmann::json fields = message;
  // Both keys belong to the Packet. Left in, they would make the JSON parser refuse the message
  // unless the body type had such fields.
  fields.erase("msgid");
  fields.erase("msgname");
  std::unique_ptr<pb::Message> body(loaded_->factory.GetPrototype(type)->New());
  // Text that is not valid UTF-8 gets replacement characters, where the default handler would
  // throw.
  const auto status =
      pb::util::JsonStringToMessage(fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), body.get());
  if (!status.ok()) {
    fail(error, name + " does not fit its schema type: " + std::string(status.message()));
    return std::nullopt;
  }

  std::unique_ptr<pb::Message> packet(loaded_->factory.GetPrototype(loaded_->packet)->New());
  const pb::Reflection* reflection = packet->GetReflection();
  if (id) {
    reflection->SetInt32(packet.get(), loaded_->packet->FindFieldByName("msgid"), static_cast<std::int32_t>(*id));
  }
  reflection->SetString(packet.get(), loaded_->packet->FindFieldByName("msgname"), name);
  reflection->SetString(packet.get(), loaded_->packet->FindFieldByName("body"), body->SerializeAsString());
  return packet->SerializeAsString();
}

const ProtobufSchema* sharedProtobufSchema(std::string* error) {
  static std::string loadError;
  // Runs once per process. A failure is kept as well, so later calls return null with the same
  // loadError and do not read the file again.
  static const std::unique_ptr<ProtobufSchema> schema = [] {
    auto loaded = std::make_unique<ProtobufSchema>();
    if (!loaded->load(LUMATIDE_GAME_SCHEMA_FILE, &loadError)) {
      loaded.reset();
    }
    return loaded;
  }();
  if (!schema) {
    fail(error, loadError);
  }
  return schema.get();
}

std::optional<std::string> encodeProtobufBody(const nlohmann::json& message, std::string* error) {
  const ProtobufSchema* schema = sharedProtobufSchema(error);
  if (!schema) {
    return std::nullopt;
  }
  return schema->encode(message, error);
}

}  // namespace game_server
