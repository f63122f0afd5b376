#include "engine/content/Dictionary.h"

#include <new>

#include "engine/core/EngineServices.h"
#include "engine/io/XMLReader.h"

namespace vyk {

namespace {

// Keys come from wide XML and wide texts: each character keeps its low byte.
string narrowed(const stringw& text) {
    return string(text.c_str());
}

}  // namespace

CDictionary::~CDictionary() = default;

stringw CDictionary::expandText(const stringw& text) const {
    const int32_t length = static_cast<int32_t>(text.size());
    if (length < 2) return text;

    stringw result;
    int32_t runStart = 0;
    int32_t pos = 0;
    // The last character is never examined on its own: a lone trailing '%' stays literal.
    while (pos < length - 1) {
        if (text[pos] != u'%') {
            ++pos;
            continue;
        }
        if (text[pos + 1] == u'%') {
            result.appendPart(text, runStart, pos + 1 - runStart);
            pos += 2;
            runStart = pos;
            continue;
        }
        result.appendPart(text, runStart, pos - runStart);
        int32_t close = pos + 1;
        while (close < length && text[close] != u'%')
            ++close;
        if (close == length) {
            // An unclosed reference drops the '%' and everything after it.
            runStart = length;
            break;
        }
        // One level only: the key's text is inserted as it stands, so texts that refer to
        // themselves or to each other cannot loop.
        result.append(getText(narrowed(text.subString(pos + 1, close - pos - 1))));
        pos = close + 1;
        runStart = pos;
    }
    if (runStart < length) result.appendPart(text, runStart, length - runStart);
    return result;
}

stringw CDictionary::getText(const string& key) const {
    const auto found = m_texts.find(key);
    if (!found.atEnd()) return found.getValue();

    stringw missing(u"%");
    missing.append(stringw(key.c_str()));
    missing.appendChar(u'%');
    return missing;
}

stringw CDictionary::formatText(const string& key, const stringw& arg1, const stringw& arg2,
                                const stringw& arg3, const stringw& arg4) const {
    const stringw text = getText(key);
    const int32_t length = static_cast<int32_t>(text.size());
    if (length < 2) return text;

    const stringw* const args[] = {&arg1, &arg2, &arg3, &arg4};
    constexpr int32_t kArgCount = 4;

    stringw result;
    int32_t runStart = 0;
    int32_t used = 0;
    for (int32_t pos = 0; pos < length - 1 && used < kArgCount;) {
        if (text[pos] == u'#' && (text[pos + 1] == u'p' || text[pos + 1] == u'P')) {
            result.appendPart(text, runStart, pos - runStart);
            result.append(*args[used++]);
            pos += 2;
            runStart = pos;
        } else {
            ++pos;
        }
    }
    if (runStart < length) result.appendPart(text, runStart, length - runStart);
    return result;
}

void CDictionary::setText(const string& key, const stringw& text) {
    m_texts[key] = text;
}

bool CDictionary::readXml(CXMLReader* reader) {
    if (reader == nullptr) return false;
    while (reader->read()) {
        // An empty element has no end tag: walking to one would swallow the elements after it.
        if (reader->getNodeType() != XmlNodeType::Element || reader->isEmptyElement()) continue;
        if (reader->getNodeName().equalsChars(u"Dictionary")) {
            readDictionaryElement(reader);
        } else if (reader->getNodeName().equalsChars(u"texts")) {
            readTextsElement(reader);
        }
    }
    return true;
}

void CDictionary::clear() {
    m_texts.clear();
}

void CDictionary::readDictionaryElement(CXMLReader* reader) {
    string pendingKey;
    bool pending = false;
    while (reader->read()) {
        const auto type = reader->getNodeType();
        if (type == XmlNodeType::ElementEnd) {
            if (reader->getNodeName().equalsChars(u"Dictionary")) return;
            if (pending && reader->getNodeName().equalsChars(u"s")) {
                setText(pendingKey, stringw());
                pending = false;
            }
        } else if (type == XmlNodeType::Element) {
            if (reader->getNodeName().equalsChars(u"s")) {
                pendingKey = narrowed(reader->getAttributeValue(u"n"));
                // A self-closed entry owns no text; whatever follows it (such as the
                // indentation before the next entry) is not its text.
                pending = !pendingKey.empty() && !reader->isEmptyElement();
            }
        } else if (type == XmlNodeType::Text && pending) {
            setText(pendingKey, reader->getNodeData());
            pending = false;
        }
    }
}

void CDictionary::readTextsElement(CXMLReader* reader) {
    while (reader->read()) {
        const auto type = reader->getNodeType();
        if (type == XmlNodeType::ElementEnd && reader->getNodeName().equalsChars(u"texts")) return;
        if (type == XmlNodeType::Element && reader->getNodeName().equalsChars(u"phrase")) {
            setText(narrowed(reader->getAttributeValue(u"tag")),
                    reader->getAttributeValue(u"text"));
        }
    }
}

CDictionary* getDictionary() {
    CEngineServices* services = getEngineServices();
    if (services->getDictionary() == nullptr) {
        // A failed allocation leaves the slot empty; the next call tries again.
        services->setDictionary(new (std::nothrow) CDictionary());
    }
    return services->getDictionary();
}

}  // namespace vyk
