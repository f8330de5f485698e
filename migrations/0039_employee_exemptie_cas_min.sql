-- '' none, or elev_student, ucenic, dizabilitate, contracte_multiple.
ALTER TABLE employees ADD COLUMN exceptie_cas_min TEXT NOT NULL DEFAULT '';
