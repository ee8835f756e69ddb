-- The sample database of examples/: a stock list in Windows-1251.
CREATE DATABASE IF NOT EXISTS stock CHARACTER SET cp1251 COLLATE cp1251_general_ci;
USE stock;
DROP TABLE IF EXISTS stock;
CREATE TABLE stock (
  id INT PRIMARY KEY,
  name VARCHAR(80) NOT NULL,
  qty INT NULL,
  price DECIMAL(10,2) NULL
) CHARACTER SET cp1251;
INSERT INTO stock VALUES
  (1, 'Áîëò Ì8õ40', 1200, 2.50),
  (2, 'Ãàéêà Ì8', 3400, 0.75),
  (3, 'Øàéáà ïëîñêàÿ 8 ìì', NULL, 0.20),
  (4, 'Ñàìîðåç ïî äåðåâó 4õ50', 5000, 0.35),
  (5, 'Äþáåëü 8õ40', 2600, NULL),
  (6, 'Àíêåð êëèíîâîé Ì10', 150, 18.90),
  (7, 'Õîìóò ÷åðâÿ÷íûé 16-25', 420, 12.00),
  (8, '¨ðø äëÿ òðóá', 12, 145.00);
