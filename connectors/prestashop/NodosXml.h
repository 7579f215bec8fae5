#pragma once
// What the PrestaShop conversions share: fields reached by name, settings
// of section "PrestaShop", texts cut to a number of characters and the
// reads of related records. For the files of TXmlTransform only.
#include <cstdint>
#include <initializer_list>
#include <string>

#include <pugixml.hpp>

#include "platform/db/Query.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/DateTime.h"
#include "shopdata/PrestaShopServerData.h"

namespace NodosXml {

// The data module of the process; a conversion without one is refused.
TPrestaShopServerData& DM();
int Ajuste(const char* clave, int defecto);
std::string AjusteTexto(const char* clave, const char* defecto);

// The first child of that name, appended empty when missing.
pugi::xml_node Nodo(pugi::xml_node padre, const char* nombre);
// Takes the child of that name out of its parent (all of them).
void Quitar(pugi::xml_node padre, const char* nombre);
// The text of a field of a shop record; "" when missing. Nothing is
// created: the record read is not sent back.
std::string Texto(pugi::xml_node registro, const char* campo);
// A shop text as the ERP's single-byte columns can hold it, cut to its
// first n characters: for the catalogue's texts. An order's texts are only
// cut; the order's save makes them storable and says so (TTextosERP).
std::string Corto(const std::string& texto, size_t n);
// A number of the shop ("." as separator); anything else raises
// rtl::ConvertError naming the field.
double Numero(pugi::xml_node registro, const char* campo);
int32_t Entero(pugi::xml_node registro, const char* campo);

// Closes the query and replaces its statement by the lines given.
void Sentencia(db::Query& query, std::initializer_list<const char*> lineas);

// "yyyy-mm-dd hh:mm:ss" from a date and a time of day.
std::string FechaHora(rtl::TDateTime fecha, rtl::TDateTime hora);

// GET of "URL PrestaShop" + "/api/" + ruta on the caller's client, set up
// for a read (the key as Basic user, and as "ws_key" with "Url webservice"
// as `cuando` says); the answer's document. A failure status raises
// net::HttpError; an answer that is not the list or record asked for
// (WebServicePS::ComprobarRegistro) raises rtl::Exception.
void Leer(net::HttpClient& cliente, const std::string& ruta, pugi::xml_document& doc,
          bool soloConUrlWebserviceUno = false);
// The same on the module's shared reading client (IdHTTP), its lock held
// for the request only: look-ups made once per element of a pass reuse its
// kept-alive connection instead of opening one each.
void LeerCompartido(const std::string& ruta, pugi::xml_document& doc);

}  // namespace NodosXml

namespace NodosXml {

// A shop id read from a record: decimal digits only (it goes into request
// addresses and integer columns); anything else is refused with a message
// naming the field.
std::string Id(pugi::xml_node registro, const char* campo);

}  // namespace NodosXml
