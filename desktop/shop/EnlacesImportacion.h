#pragma once
// The link check of both shops' import windows: per element kind (the kind
// box's index less one, the same kinds in both windows) the statement that
// finds a shop id in its link table, with the id bound to "ID". An element
// whose id it finds is already in the ERP and is not listed.
class TEnlacesImportacion {
public:
    // nullptr for a kind without link table.
    static const char* Sql(int tipo) {
        static const char* const sql[] = {
            "SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ID_PRODUCT = :ID",
            "SELECT ID_PRODUCT_OPTION FROM PS_PROPIEDAD WHERE ID_PRODUCT_OPTION = :ID",
            "SELECT ID_PRODUCT_OPTION_VALUE FROM PS_VALOR_PROP WHERE ID_PRODUCT_OPTION_VALUE = :ID",
            "SELECT ID_CLIENT FROM PS_CLIENTE WHERE ID_CLIENT = :ID",
            "SELECT ID_CATEGORIA FROM PS_CATEGORIA WHERE ID_CATEGORIA = :ID",
            "SELECT ID_COMBINACION FROM PS_COMBINACION WHERE ID_COMBINACION = :ID",
            "SELECT ID_ORDER FROM PS_PEDIDO WHERE ID_ORDER = :ID",
        };
        return tipo >= 0 && tipo < 7 ? sql[tipo] : nullptr;
    }
};
