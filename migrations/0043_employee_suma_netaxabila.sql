ALTER TABLE employees ADD COLUMN beneficiar_suma_netaxabila INTEGER NOT NULL DEFAULT 0;
