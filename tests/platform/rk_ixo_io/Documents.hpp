/*
 * Builds model documents as plain strings, without the writers, so that tests can put in things a
 * writer would not produce. The functions nest: a property goes into an element's body, elements
 * go into xml() or json(), which add the header, and xmlPair() and jsonPair() assemble a complete
 * valid document with room for one variation. Nothing is escaped or checked on the way.
 */
#pragma once

#include <string>

// Small hand-written documents of both formats, for the tests of what parsers refuse.
namespace rk::ixo::io::test::doc {

// Fixed, so that tests can look for them in error messages.
inline const std::string kStorageUuid = "11111111-1111-4111-8111-111111111111";
inline const std::string kArtifactUuid = "22222222-2222-4222-8222-222222222222";
// Belongs to no element of the pairs; a reference to it dangles.
inline const std::string kNowhereUuid = "33333333-3333-4333-8333-333333333333";

// The attributes of the root element. Tests replace the whole string to vary one field.
inline const std::string kXmlHeader = "format=\"rk.ixo.model\" formatVersion=\"1\" package=\"vesk\" "
                                      "packageVersion=\"1.0\" uuid=\"44444444-4444-4444-8444-444444444444\"";
inline const std::string kJsonHeader =
    "\"format\": \"rk.ixo.model\", \"formatVersion\": 1, \"package\": \"vesk\", "
    "\"packageVersion\": \"1.0\", \"uuid\": \"44444444-4444-4444-8444-444444444444\"";

inline std::string xml(const std::string& elements, const std::string& header = kXmlHeader) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model " + header + ">\n" + elements + "</model>\n";
}

inline std::string json(const std::string& elements, const std::string& header = kJsonHeader) {
    return "{" + header + ",\n\"elements\": [" + elements + "]}\n";
}

inline std::string xmlElement(const std::string& className, const std::string& uuid,
                              const std::string& body) {
    return "<element class=\"" + className + "\" uuid=\"" + uuid + "\">\n" + body + "</element>\n";
}

// The comma follows the element unless last is set, as JSON allows none behind the final one.
inline std::string jsonElement(const std::string& className, const std::string& uuid, const std::string& body,
                               bool last = false) {
    return "{\"class\": \"" + className + "\", \"uuid\": \"" + uuid + "\", \"properties\": {" + body + "}}" +
           (last ? "" : ",\n");
}

// The value lands in the text as it is, so markup in it becomes markup of the document.
inline std::string xmlProperty(const std::string& name, const std::string& type, const std::string& value) {
    return "<property name=\"" + name + "\" type=\"" + type + "\">" + value + "</property>\n";
}

// The value must be JSON itself: a string brings its own quotes, as in "\"/a\"".
inline std::string jsonProperty(const std::string& name, const std::string& type, const std::string& value) {
    return "\"" + name + "\": {\"type\": \"" + type + "\", \"value\": " + value + "}";
}

// A storage, then an artifact in it with the given extra properties.
inline std::string xmlPair(const std::string& artifactBody = "",
                           const std::string& artifactUuid = kArtifactUuid) {
    return xml(xmlElement("vesk.ArtifactStorage", kStorageUuid, xmlProperty("CustomId", "StdString", "s")) +
               xmlElement("vesk.Artifact", artifactUuid,
                          xmlProperty("Storage", "Reference", kStorageUuid) + artifactBody));
}

inline std::string jsonPair(const std::string& artifactBody = "",
                            const std::string& artifactUuid = kArtifactUuid) {
    // A non-empty artifactBody has to begin with a comma, because it follows the Storage property
    // directly.
    return json(
        jsonElement("vesk.ArtifactStorage", kStorageUuid, jsonProperty("CustomId", "StdString", "\"s\"")) +
        jsonElement("vesk.Artifact", artifactUuid,
                    jsonProperty("Storage", "Reference", "\"" + kStorageUuid + "\"") + artifactBody, true));
}

} // namespace rk::ixo::io::test::doc
