-- Fixture database of the tests, in Windows-1251 like everything the program reads.
-- Loaded by scripts/test into the private server with --default-character-set=cp1251.
DROP DATABASE IF EXISTS reportprint_test;
CREATE DATABASE reportprint_test CHARACTER SET cp1251 COLLATE cp1251_general_ci;
USE reportprint_test;

-- The stock list of the examples: Russian names, an SQL NULL, markup characters in a value.
CREATE TABLE stock (
  id INT PRIMARY KEY,
  name VARCHAR(60) NOT NULL,
  qty INT NULL,
  price DECIMAL(10,2) NULL
) CHARACTER SET cp1251;
INSERT INTO stock VALUES
  (1, 'Болт М8', 120, 2.50),
  (2, 'Гайка', NULL, 0.75),
  (3, 'Шайба | <малая> & Co', 250, NULL),
  (4, 'Ёрш (щётка)', 7, 199.00);

-- The two-row result of the worked examples.
CREATE TABLE parts (name VARCHAR(20) NOT NULL, qty INT NULL, ord INT) CHARACTER SET cp1251;
INSERT INTO parts VALUES ('Bolt', 10, 1), ('Nut', NULL, 2);

CREATE TABLE nothing (id INT, name VARCHAR(20)) CHARACTER SET cp1251;

-- Changed by the statements of UPDATE blocks; nothing reads it back.
CREATE TABLE touched (n INT) CHARACTER SET cp1251;
INSERT INTO touched VALUES (0);

-- Procedures return their rows and then a status: a block must read past both.
DROP PROCEDURE IF EXISTS parts_in_order;
CREATE PROCEDURE parts_in_order() SELECT name, qty FROM parts ORDER BY ord;
DROP PROCEDURE IF EXISTS parts_then_failure;
DELIMITER //
CREATE PROCEDURE parts_then_failure()
BEGIN
  SELECT name FROM parts ORDER BY ord;
  SELECT * FROM no_such_table;
END//
DELIMITER ;

-- Logins of the tests, over TCP on 127.0.0.1. The anonymous accounts would match first.
DELETE FROM mysql.global_priv WHERE User = '';
FLUSH PRIVILEGES;
DROP USER IF EXISTS 'reporter'@'%';
DROP USER IF EXISTS 'reporter@office'@'%';
CREATE USER 'reporter'@'%' IDENTIFIED BY 'Rep0rt-pass';
GRANT SELECT, UPDATE, EXECUTE ON reportprint_test.* TO 'reporter'@'%';
-- Without a database the program logs in as user@host: this account is "reporter" from "office".
CREATE USER 'reporter@office'@'%' IDENTIFIED BY 'Rep0rt-pass';
GRANT SELECT ON reportprint_test.* TO 'reporter@office'@'%';
