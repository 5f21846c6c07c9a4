//===- text/JsonRecord.cpp - One property record in the JSON form ---===//
//
// A record alone goes through the whole form: it is framed as the only record of a root, so
// that a value reads and writes exactly as it does inside a tree.
#include "text/JsonFormParts.h"
#include "treecoll/JsonForm.h"

namespace Treecoll {

std::string RecordToJson(const TKeptRecord& Record) {
  if (Record.Name.empty() || Record.Name.size() > 255) {
    throw ETreeCollectionError("Invalid property name");
  }
  std::string body;
  jsonform::AppendStringValue(body, Record.Name);
  jsonform::AppendInt32(body, static_cast<int32_t>(body.size() + 4 + Record.Value.size()));
  body += Record.Value;
  std::string stream;
  jsonform::AppendInt32(stream, static_cast<int32_t>(body.size()));
  const std::string json = TreeStreamToJson(stream + body);
  // {\n  "properties": [\n    RECORD\n  ]\n}\n
  const size_t begin = json.find("{\"name\"");
  const size_t end = json.rfind("\n  ]");
  if (begin == std::string::npos || end == std::string::npos || end < begin) {
    throw ETreeCollectionError("Invalid property value");  // a name that is no identifier
  }
  return json.substr(begin, end - begin);
}

TKeptRecord RecordFromJson(std::string_view Json) {
  const std::string stream = JsonToTreeStream("{\"properties\": [" + std::string(Json) + "]}");
  // Body length, the name as a short string, the end offset, then the value.
  const size_t nameLength = static_cast<uint8_t>(stream[5]);
  const size_t value = 4 + 2 + nameLength + 4;
  if (stream.size() < value) throw EJsonFormError("Invalid tree JSON: no property", 1, 1, 0);
  return {stream.substr(6, nameLength), stream.substr(value)};
}

}  // namespace Treecoll
