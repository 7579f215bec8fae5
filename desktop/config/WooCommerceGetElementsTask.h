#pragma once
// One load of a WooCommerce list for the pick dialog: the list's address
// (the keys in its query only when "Url webservice" is 1; as Basic
// credentials, secret included, always), every page up to "X-WP-TotalPages"
// with its status checked, the rows of each kind and the messages for the
// dialog's information area, in which the keys never appear. It runs on a
// background thread and never touches the dialog: what it finds goes out
// through the callbacks, which the dialog turns into calls on the main
// thread.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net/HttpClient.h"
#include "shopdata/RestWC.h"

class TWooCommerceGetElementsTask {
public:
    // A row: (field, value) pairs; "id" first.
    using TFila = std::vector<std::pair<std::string, std::string>>;
    using TInfo = std::function<void(const std::string&)>;
    using TFilas = std::function<void(std::vector<TFila>)>;

    TWooCommerceGetElementsTask(int tipo, std::string recurso, std::string idPadre, RestWC::TAjustes ajustes)
        : FTipo(tipo), FRecurso(std::move(recurso)), FIdPadre(std::move(idPadre)), FAjustes(std::move(ajustes)) {}

    // The first page's address (without "per_page").
    std::string Direccion() const;
    // A text with the consumer key and secret masked.
    std::string SinClaves(std::string texto) const;

    // The load on the caller's thread, with a client set up by the caller
    // (its stop ends a pending request when the load is cancelled);
    // `cancelada` is asked between pages. Rows go out only when every page
    // was read.
    void Ejecutar(net::HttpClient& cliente, const RestWC::TPeticion& peticion, const TInfo& info, const TFilas& filas,
                  const std::function<bool()>& cancelada) const;

    // The rows of the elements of one kind; throws when an element lacks a
    // member its kind reads or a numeric id is not an integer.
    static std::vector<TFila> Filas(int tipo, const std::string& idPadre, const nlohmann::json& elementos);

private:
    int FTipo;
    std::string FRecurso;
    std::string FIdPadre;
    RestWC::TAjustes FAjustes;
};
