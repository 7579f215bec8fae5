-- The links of the demo ERP to the stand-in WooCommerce shop: VAT 21 % and
-- 10 % as the tax classes "standard" and "reduced-rate", the T-shirt
-- as product 1201 (sizes S and M as variations 1202 and 1203), the mug as
-- 1210 and the notebook as 1211, all waiting to be sent; bank transfers
-- ("bacs", paid in advance) and cheques as payment methods; the flat rate
-- as the courier.
INSERT INTO PS_IVA (COD_IVA, IVA_) VALUES ('standard', 1);
INSERT INTO PS_IVA (COD_IVA, IVA_) VALUES ('reduced-rate', 2);
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC, FECHA) VALUES (1201, 'CAM-001', 'S', 'N', '2024-01-01 10:00:00');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC, FECHA) VALUES (1210, 'TAZ-010', 'S', 'N', '2024-01-01 10:00:00');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC, FECHA) VALUES (1211, 'CUA-005', 'S', 'N', '2024-01-01 10:00:00');
INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES (1202, 1, 'CAM-001', 'N');
INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES (1203, 2, 'CAM-001', 'N');
INSERT INTO PS_FORMAPAGO (MODULE, FORMAPAGO_, ANTICIPO) VALUES ('bacs', 3, 'S');
INSERT INTO PS_FORMAPAGO (MODULE, FORMAPAGO_, ANTICIPO) VALUES ('cheque', 4, 'N');
INSERT INTO PS_FORMAENVIO (COD_ENVIO, FORMAENVIO_) VALUES ('flat_rate', 'MRW');
