#pragma once
// Typed view over a mail auto-configuration document ("clientConfig",
// version 1.1, of the published ISP database format), from which the
// settings window fills the SMTP settings of the notice e-mail.
#include <memory>
#include <optional>

#include "shopdata/XMLclientConfigType.h"

namespace ISPmailAutoConfig {

// The root element's view. A document without a root element gets an
// empty <clientConfig>; a root element of another name (an error page, say)
// gives nothing. The view keeps the document alive.
std::optional<TXMLclientConfigType> ObtenerClientConfig(std::shared_ptr<pugi::xml_document> documento);

}  // namespace ISPmailAutoConfig
