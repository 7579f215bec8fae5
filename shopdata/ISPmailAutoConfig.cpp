/*
 * Wraps the document's root in its typed view: the root node is taken and checked first, and only
 * then is the shared document moved into the view.
 */
#include "shopdata/ISPmailAutoConfig.h"

#include <cstring>

namespace ISPmailAutoConfig {

std::optional<TXMLclientConfigType> ObtenerClientConfig(std::shared_ptr<pugi::xml_document> documento) {
    if (!documento) return std::nullopt;
    pugi::xml_node raiz = documento->document_element();
    if (!raiz) raiz = documento->append_child("clientConfig");
    if (std::strcmp(raiz.name(), "clientConfig") != 0) return std::nullopt;
    return TXMLclientConfigType(std::move(documento), raiz);
}

}  // namespace ISPmailAutoConfig
