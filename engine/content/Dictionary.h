#pragma once

#include "engine/core/Map.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

class CXMLReader;

// The localisation table: narrow keys to wide display texts. Texts may refer to other keys
// between two '%' signs and carry up to four "#p" placeholders.
class CDictionary : public IRefCounted {
public:
    CDictionary() = default;
    ~CDictionary() override;

    // Every "%key%" replaced by that key's text, every "%%" by "%". An unclosed reference drops
    // the rest of the text. Replacement texts are not expanded again.
    virtual stringw expandText(const stringw& text) const;
    // The key's text; a missing key comes back as "%key%" so that it shows on screen.
    virtual stringw getText(const string& key) const;
    // The key's text with its first four "#p" / "#P" placeholders replaced by the arguments in
    // order; later placeholders stay as written.
    virtual stringw formatText(const string& key, const stringw& arg1, const stringw& arg2,
                               const stringw& arg3, const stringw& arg4) const;
    // Creates or replaces the key's text.
    virtual void setText(const string& key, const stringw& text);
    // Adds the entries of every "Dictionary" and "texts" element of the document, overriding
    // keys already present. False only without a reader.
    virtual bool readXml(CXMLReader* reader);
    virtual void clear();

    uint32_t getEntryCount() const { return m_texts.size(); }

protected:
    // Each reads up to and including its element's end tag (or the end of the document).
    void readDictionaryElement(CXMLReader* reader);
    void readTextsElement(CXMLReader* reader);

private:
    map<string, stringw> m_texts;
};

// The engine's dictionary, created empty and installed in the engine services on first use.
CDictionary* getDictionary();

}  // namespace vyk
